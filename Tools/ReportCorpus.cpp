/*
 * Builds a repeatable set of text samples with fonts and display settings, split into a tuning
 * half and a held-out half. Translation catalogues are read through msgunfmt, parsed into English
 * and Korean message pairs, filled with made-up values, cut into lines and filtered; the survivors
 * and the written lists go into pools by half and script. Samples are then drawn from those pools,
 * first single lines and then blocks, so the pools must be full before any draw. Randomness comes
 * from small generators seeded by position, which makes the order and number of draws part of the
 * result: an added or moved draw changes what follows it in that stream.
 */
#include "ReportCorpus.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

namespace lv::report {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a Group is added. Group::blocks leaves through the break, and the return after the switch
// gives its name.
const char* nameOf(Group g) {
    switch (g) {
        case Group::english:
            return "english";
        case Group::korean:
            return "korean";
        case Group::mixed:
            return "mixed";
        case Group::blocks:
            break;
    }
    return "blocks";
}

// This is the SplitMix64 step: the state moves on by a fixed odd constant, wrapping at 64 bits,
// and the result is a mixed copy of it. The mixing is what lets callers seed neighbouring streams
// with neighbouring numbers and still get unrelated values. Changing any constant or shift changes
// every corpus drawn from a given seed.
std::uint64_t Random::next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Whole catalogues go to one half. The packages are in scripts/setup.sh.
const Source kSources[] = {
    {"git", "git", false},
    {"coreutils", "coreutils", false},
    {"glib20", "libglib2.0-data", false},
    {"bash", "bash", false},
    {"tar", "tar", false},
    {"dpkg", "dpkg", false},
    {"apt", "apt", false},
    {"make", "make", false},
    {"gtk20", "libgtk2.0-common", false},
    {"shared-mime-info", "shared-mime-info", false},
    {"gettext-tools", "gettext", false},
    {"xkeyboard-config", "xkb-data", false},
    {"list", "", false},
    {"wget", "wget", true},
    {"procps-ng", "procps", true},
    {"libc", "libc-l10n", true},
    {"sed", "sed", true},
    {"grep", "grep", true},
    {"xz", "xz-utils", true},
    {"man-db", "man-db", true},
    {"Linux-PAM", "libpam-runtime", true},
    {"gdk-pixbuf", "libgdk-pixbuf2.0-common", true},
    {"psql-15", "postgresql-client-15", true},
    {"pg_dump-15", "postgresql-client-15", true},
    {"appstream", "appstream", true},
    {"at-spi2-core", "at-spi2-common", true},
    {"gettext-runtime", "gettext-base", true},
    {"list", "", true},
};
// The header declares the array without a bound, so its length can only be taken here, where the
// initializer is visible. The same holds for the two face tables.
const std::size_t kSourceCount = std::size(kSources);

// Every face this machine has for Latin and Hangul text, in the weights the settings window and
// the test pages use; a Latin face draws Hangul in its fallback, as a Mac's text does.
const Face kFaces[] = {
    {"Liberation Sans", false, false},
    {"Liberation Sans", true, false},
    {"Liberation Mono", false, false},
    {"DejaVu Sans", false, false},
    {"DejaVu Serif", false, false},
    {"Inter", false, false},
    {"Inter", true, false},
    {"Noto Sans CJK KR", false, false},
    {"Noto Sans CJK KR", true, false},
    {"Noto Serif CJK KR", false, false},
    {"Liberation Serif", false, true},
    {"Liberation Sans Narrow", false, true},
    {"DejaVu Sans Mono", false, true},
    {"DejaVu Sans Condensed", false, true},
    {"DejaVu Serif", true, true},
    {"Inter Medium", false, true},
    {"Noto Sans CJK KR Medium", false, true},
    {"Noto Sans CJK KR Light", false, true},
    {"Noto Sans Mono CJK KR", false, true},
    {"Noto Serif CJK KR", true, true},
};
const std::size_t kFaceCount = std::size(kFaces);

// Weights and cuts of the same families that neither half draws in: no monospaced face is
// among them (every other one the machine has is a half's own, or the same design as one).
const Face kCheckFaces[] = {
    {"Inter Light", false, false},
    {"Inter Semi Bold", false, false},
    {"Inter Display", false, false},
    {"DejaVu Sans Light", false, false},
    {"Noto Sans CJK KR DemiLight", false, false},
    {"Noto Serif CJK KR SemiBold", false, false},
};
const std::size_t kCheckFaceCount = std::size(kCheckFaces);

namespace {

// What people capture that no catalogue holds: chat with lone jamo, hashtags, prices in won,
// dollars and pounds, dates and times, units glued to numbers, questions, colons, quotes,
// ellipses, numbered headings, e-mail addresses, web addresses and file paths. Written once,
// in two halves of different lines, one for each half of the corpus.
const char* const kTuningList[] = {
    "ㅋㅋㅋ 그게 말이 돼?",
    "ㅠㅠ 오늘도 야근이야",
    "헐 ㄷㄷ 진짜요?",
    "#주말 #카페 #디저트",
    "#오늘의코디 #OOTD",
    "정가 ₩39,000 → 할인가 ₩27,300",
    "Total: $1,249.99 (tax included)",
    "Tickets from £12.50 per person",
    "2024년 3월 15일 (금) 오후 2:30",
    "Meeting moved to Tue, 9 Apr at 10:45",
    "배터리 4500mAh, 무게 187g",
    "Download 2.4GB in 3 min",
    "10km 달리기 완주했어요!",
    "커피 2잔이랑 케이크 1개요",
    "What time does the store open?",
    "주문하신 상품이 발송되었나요?",
    "참고: 변경 사항은 내일 적용됩니다.",
    "Note: restart required.",
    "\"Save changes before closing?\"",
    "그가 말했다. \"다시 시작하자.\"",
    "잠깐만요… 생각 좀 해볼게요",
    "Loading… please wait",
    "3.2. 설치 방법",
    "Chapter 4: The Long Road Home",
    "1.1. Getting started",
    "문의: support@example.co.kr",
    "Contact us at hello@mail.example.com",
    "https://www.example.com/docs/intro",
    "자세한 내용은 https://example.kr/faq 참고",
    "/Users/jiwoo/Documents/report.pdf",
    "C:\\Program Files\\App\\config.ini",
    "~/Downloads/사진_2023.zip",
    "iPad로 찍은 사진을 Mac에서 열기",
    "Netflix에서 새 시즌이 나왔어요",
    "Bluetooth가 꺼져 있습니다",
    "macOS 14.2로 업데이트하세요",
    "Excel 파일을 PDF로 저장",
    "USB-C 케이블을 연결하세요",
    "Wi-Fi 비밀번호가 뭐예요?",
    "제5장 결론 및 향후 과제",
    "Step 3 of 5: Choose a plan",
    "오전 9시 ~ 오후 6시 (주말 휴무)",
    "Q: 환불은 언제 되나요?",
    "A: 영업일 기준 3~5일 소요됩니다.",
    "Price: ₩1,500,000 / month",
    "Sale ends 31/12 — don't miss it!",
    "용량 256GB / 512GB / 1TB",
    "좋아요 1.2만개 · 댓글 384개",
};

// A line must not stand in both lists: drawCorpus keeps only the first copy it meets, and the
// tuning list comes earlier in kSources.
const char* const kHeldOutList[] = {
    "ㅎㅎ 내일 봐요~",
    "ㅜㅜ 버스 놓쳤어",
    "ㅇㅋ 알겠어 ㄱㄱ",
    "#여행 #제주도 #맛집투어",
    "#daily #일상 #첫눈",
    "배송비 ₩3,000 (₩50,000 이상 무료)",
    "Only $4.99/month after trial",
    "Lunch special £8.95 until 3pm",
    "2023. 11. 24. 오전 11:05",
    "Friday, 12 January 2024, 18:00",
    "화면 6.1인치, 두께 7.8mm",
    "Uploads limited to 25MB each",
    "물 2L와 계란 10개를 샀어요",
    "하루 3회, 1회 2정씩 복용",
    "Did you get my last message?",
    "이 버스 강남역까지 가나요?",
    "주의: 전원을 끄지 마십시오.",
    "Warning: battery low (5%)",
    "\"Are you sure you want to quit?\"",
    "엄마가 \"밥 먹었니?\" 하고 물으셨다",
    "글쎄요… 잘 모르겠어요",
    "Sending… 3 of 12",
    "4.4. 문제 해결",
    "Section 2: Terms of Service",
    "2.3.1 Requirements",
    "연락처: minji.kim@example.org",
    "Reply to no-reply@news.example.net",
    "http://192.168.0.1/admin/login",
    "예약은 https://book.example.com/ko 에서",
    "/var/log/syslog.1",
    "D:\\Backup\\2024\\photos",
    "~/Desktop/회의록_최종.docx",
    "AirPods를 iPhone에 연결하는 방법",
    "Instagram에 사진을 올렸어요",
    "GPS가 켜져 있는지 확인하세요",
    "Windows 11에서 설치가 안 돼요",
    "Zoom 회의 링크를 보내 드릴게요",
    "HDMI 포트가 2개 있어요",
    "LTE보다 5G가 더 빠른가요?",
    "제12회 정기 총회 안내",
    "Part 2 of 3: Payment details",
    "평일 10:00 ~ 19:00 / 점심 12:00 ~ 13:00",
    "Q. 비밀번호를 잊어버렸어요",
    "A. 로그인 화면에서 재설정하세요.",
    "Deposit: ₩500,000 (refundable)",
    "Open 24/7 — no appointment needed",
    "저장 공간 128GB 중 97GB 사용",
    "조회수 3.4만회 · 2일 전",
};

// The range of precomposed syllables, 가 to 힣. Lone consonants and vowels lie outside it and are
// left to isJamo.
bool isHangulSyllable(UChar32 c) {
    return c >= 0xAC00 && c <= 0xD7A3;
}

// Two ranges: the compatibility jamo that keyboards type, as in "ㅋㅋㅋ", and the conjoining jamo
// from which decomposed syllables are built.
bool isJamo(UChar32 c) {
    return (c >= 0x3131 && c <= 0x318E) || (c >= 0x1100 && c <= 0x11FF);
}

// Only the unaccented ASCII letters count. A letter such as é is therefore alphabetic but not
// Latin here, and linesOf drops a line that holds one.
bool isLatinLetter(UChar32 c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Decodes UTF-8. U8_NEXT moves i past what it read and gives a negative value for a malformed
// sequence, which becomes U+FFFD, so bad bytes stay visible to linesOf and make it reject the
// line.
std::u32string codePoints(std::string_view s) {
    std::u32string out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    for (std::int32_t i = 0; i < std::int32_t(s.size());) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, std::int32_t(s.size()), c);
        out.push_back(c < 0 ? U'\uFFFD' : char32_t(c));
    }
    return out;
}

// N is deduced from the array itself, so a list can grow without a count to update. Each call
// takes exactly one draw.
template <std::size_t N>
const char* pick(Random& r, const char* const (&list)[N]) {
    const std::size_t at = r.below(N);
    return list[at];
}

// What stands where a program prints a name: files, folders, branches, users, versions.
const char* const kNames[] = {"README.md",   "config.yaml",
                              "/etc/hosts",  "main",
                              "origin/main", "eth0",
                              "backup.tar",  "v2.4.1",
                              "UTF-8",       "minji",
                              "report.pdf",  "/usr/local/bin",
                              "index.html",  "sda1",
                              "libssl3",     "feature/login",
                              "Documents",   "photo.jpg",
                              "postgres",    "admin",
                              "8080",        "https://deb.debian.org",
                              "en_US",       "HEAD~2"};
const char* const kKoreanNames[] = {"문서", "사진", "다운로드", "바탕화면", "음악", "새 폴더"};

// The number of digits is drawn before the value, so short numbers come up as often as long ones:
// a quarter each for 0 to 9, 10 to 99, 100 to 999 and 1000 to 99999. A single draw up to 99999
// would almost always give five digits.
std::string number(Random& r) {
    const std::size_t kind = r.below(4);
    const std::size_t value = kind == 0   ? r.below(10)
                              : kind == 1 ? 10 + r.below(90)
                              : kind == 2 ? 100 + r.below(900)
                                          : 1000 + r.below(99000);
    return std::to_string(value);
}

// The value of one conversion, by its letter.
std::string valueFor(char conversion, Random& r, bool korean) {
    // The letter arrives in lower case from a plain % conversion, but as written from the %(name)
    // and %<...> forms, hence the separate 'X' case.
    switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
            return number(r);
        case 'x':
        case 'X': {
            static const char* const hex[] = {"1f3a", "7ffd", "c0de", "2b", "ff00"};
            return pick(r, hex);
        }
        case 'o':
            // A fixed value takes no draw, so the placeholders after it continue from the same
            // point of the stream.
            return "755";
        case 'c': {
            const std::size_t letter = r.below(26);
            return std::string(1, char('a' + letter));
        }
        case 'f':
        case 'g':
        case 'e': {
            static const char* const reals[] = {"3.14", "0.5", "12.75", "99.9", "1.0"};
            return pick(r, reals);
        }
        case 'p':
            return "0x7ffd4a2c";  // as printf writes a pointer
        // Strings end up here, %s above all. For English text the && stops before chance is
        // called, so only Korean text spends a draw on choosing between the two name lists.
        default: {
            const bool koreanName = korean && r.chance(30);
            return koreanName ? pick(r, kKoreanNames) : pick(r, kNames);
        }
    }
}

}  // namespace

// Walks the text line by line and keeps one open message in id and str. A message is closed by a
// blank line, by the next msgctxt or msgid, or by the end of the text.
std::vector<Message> parsePo(std::string_view po) {
    std::vector<Message> out;
    // current is the string that a following line of bare quoted text continues. Null means such
    // lines belong to a part that is not kept and are dropped.
    std::string id, str, *current = nullptr;
    bool firstForm = false;
    const auto finish = [&] {
        // Both sides must have text. This is what leaves out the header, whose msgid is empty, and
        // messages without a translation.
        if (!id.empty() && !str.empty()) out.push_back({id, str});
        id.clear();
        str.clear();
        current = nullptr;
        firstForm = false;
    };
    // The text of a quoted PO string, its escapes undone.
    const auto quoted = [](std::string_view line) {
        std::string text;
        // The last quote on the line closes the string, so escaped quotes inside it do not end it
        // early. With a single quote both searches find the same place, and close <= open returns
        // empty text.
        const std::size_t open = line.find('"'), close = line.rfind('"');
        if (open == std::string_view::npos || close <= open) return text;
        for (std::size_t i = open + 1; i < close; ++i) {
            char c = line[i];
            // An escape needs a character before the closing quote. Those not listed stand for
            // themselves, which covers \" and \\.
            if (c == '\\' && i + 1 < close) {
                const char e = line[++i];
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'a' ? '\a' : e;
            }
            text += c;
        }
        return text;
    };
    std::size_t start = 0;
    while (start < po.size()) {
        std::size_t end = po.find('\n', start);
        if (end == std::string_view::npos) end = po.size();
        const std::string_view line = po.substr(start, end - start);
        start = end + 1;
        if (line.rfind("msgctxt ", 0) == 0) {
            finish();
            // The context text is not kept, so its continuation lines must find no string to join.
            current = nullptr;
        } else if (line.rfind("msgid ", 0) == 0) {
            if (!str.empty() || !id.empty()) finish();
            id = quoted(line);
            current = &id;
        } else if (line.rfind("msgid_plural ", 0) == 0) {
            // The plural English form is skipped together with its continuation lines; otherwise
            // they would be appended to the singular msgid.
            current = nullptr;
        } else if (line.rfind("msgstr ", 0) == 0) {
            str = quoted(line);
            current = &str;
        } else if (line.rfind("msgstr[", 0) == 0) {
            // Only form 0 is stored. For msgstr[1] and later, current becomes null, so their
            // continuation lines do not run into the first form.
            firstForm = line.rfind("msgstr[0]", 0) == 0;
            if (firstForm) str = quoted(line);
            current = firstForm ? &str : nullptr;
        } else if (!line.empty() && line[0] == '"') {
            if (current) *current += quoted(line);
        } else if (line.empty()) {
            finish();
        }
    }
    // Closes the last message when the text does not end in a blank line; after a blank line both
    // strings are empty and nothing is added twice.
    finish();
    return out;
}

// Returns an empty string for the whole text when one placeholder cannot be read, for example the
// lone sign at the end of "100%". linesOf takes that as a message with no lines, so no half-filled
// text reaches the corpus.
std::string fillPlaceholders(std::string_view text, Random& r, bool korean) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        std::size_t j = i + 1;
        if (j < text.size() && text[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        // %(name)s
        if (j < text.size() && text[j] == '(') {
            const std::size_t close = text.find(')', j);
            // The conversion letter follows the bracket, so a name that is not closed, or closed
            // at the very end, has no letter to go by. In "%(count)d" the d gives a number.
            if (close == std::string_view::npos || close + 1 >= text.size()) return {};
            out += valueFor(text[close + 1], r, korean);
            i = close + 1;
            continue;
        }
        // %<PRIu64>
        if (j < text.size() && text[j] == '<') {
            const std::size_t close = text.find('>', j);
            if (close == std::string_view::npos) return {};
            // Names such as PRIu64 end in their width, and 8, 16, 32 and 64 end in 8, 6, 2 and 4,
            // so one of these digits means an integer.
            out += valueFor(text[close - 1] == '4' || text[close - 1] == '2' ||
                                    text[close - 1] == '6' || text[close - 1] == '8'
                                ? 'd'
                                : text[close - 1],
                            r, korean);
            i = close;
            continue;
        }
        // %[N$][flags][width][.precision][length]conversion
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
            ++j;
        // Leading digits may be an argument position or a width, and only a $ tells which. "%1$s"
        // goes on after the $; "%05d" has none, so j returns to just after the % and 0 is read
        // again as a flag and 5 as a width.
        if (j < text.size() && text[j] == '$')
            ++j;
        else
            j = i + 1;
        while (j < text.size() && std::strchr("-+ #0'", text[j]))
            ++j;
        while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) ||
                                   text[j] == '*' || text[j] == '.'))
            ++j;
        while (j < text.size() && std::strchr("hlLqjzZt", text[j]))
            ++j;
        // Whatever follows the optional parts must be a known conversion letter, or the whole text
        // is given up.
        if (j >= text.size() || !std::strchr("diouxXeEfFgGaAcsSpm", text[j])) return {};
        out += valueFor(char(std::tolower(static_cast<unsigned char>(text[j]))), r, korean);
        // Leaves i on the conversion letter; the loop's own step then moves past it.
        i = j;
    }
    return out;
}

// Placeholders are filled before the text is split, so values are drawn in message order and do
// not depend on which lines are later rejected.
std::vector<std::string> linesOf(std::string_view text, Random& r, bool korean) {
    std::vector<std::string> out;
    const std::string filled = fillPlaceholders(text, r, korean);
    if (filled.empty()) return out;
    std::size_t start = 0;
    while (start <= filled.size()) {
        std::size_t end = filled.find('\n', start);
        if (end == std::string::npos) end = filled.size();
        std::string line = filled.substr(start, end - start);
        start = end + 1;
        // Mnemonics: "열기(_O)", "_Open".
        for (std::size_t at; (at = line.find("(_")) != std::string::npos && at + 3 < line.size() &&
                             line[at + 3] == ')';)
            line.erase(at, 4);
        // An underscore goes only at the start of a word and before a letter: "_Open" becomes
        // "Open", while "max_size" keeps its own. "(_O)" had to be removed earlier, since there
        // the underscore follows a bracket and this loop would leave it.
        for (std::size_t at = 0; (at = line.find('_', at)) != std::string::npos;) {
            const bool starts = at == 0 || line[at - 1] == ' ';
            if (starts && at + 1 < line.size() &&
                std::isalpha(static_cast<unsigned char>(line[at + 1])))
                line.erase(at, 1);
            else
                ++at;
        }
        // Only spaces are trimmed, which also drops blank lines. A leading tab stays and gets the
        // line rejected below.
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(' ') - first + 1);
        // Columns of a help text are separate captures; a tab or a control character is no
        // text a person sees.
        if (line.find("   ") != std::string::npos) continue;
        // Runs of three spaces are gone by now, so what is left are double spaces, as after a full
        // stop; each shrinks to one.
        for (std::size_t at; (at = line.find("  ")) != std::string::npos;)
            line.erase(at, 1);
        const std::u32string points = codePoints(line);
        // The limits count code points, not bytes: "열기" takes six bytes but is only two
        // characters, so it is too short.
        if (points.size() < 4 || points.size() > 64) continue;
        bool drawable = true;
        int letters = 0, hangul = 0;
        for (char32_t c : points) {
            if (c == U'\uFFFD' || u_iscntrl(UChar32(c)) || c == '\t') drawable = false;
            if (isHangulSyllable(UChar32(c)) || isJamo(UChar32(c))) ++hangul;
            if (u_isalpha(UChar32(c))) ++letters;
            // Scripts other than Latin and Hangul are not what these lines are about.
            if (u_isalpha(UChar32(c)) && !isLatinLetter(UChar32(c)) &&
                !isHangulSyllable(UChar32(c)) && !isJamo(UChar32(c)))
                drawable = false;
        }
        // At least two letters are needed, so bare numbers and punctuation fall out. The Hangul
        // test drops Korean entries left in English: "100 MB/s" passes on the English side but not
        // on the Korean one.
        if (!drawable || letters < 2 || (korean && hangul == 0) || (!korean && hangul > 0))
            continue;
        out.push_back(std::move(line));
    }
    return out;
}

namespace {

// A catalogue's messages as msgunfmt prints them; empty when it cannot be read.
std::vector<Message> readCatalogue(const std::filesystem::path& file, std::string& why) {
    // The error_code overload reports a path that cannot be examined as false instead of throwing,
    // so one absent catalogue does not end the run.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        why = "not installed";
        return {};
    }
    const std::string command = "msgunfmt '" + file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        why = "msgunfmt cannot be run";
        return {};
    }
    std::string po;
    std::array<char, 1 << 16> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        po.append(buffer.data(), n);
    // pclose stands first so that it runs on every path and the child process is waited for. A
    // failing exit status discards output already read, so a partly printed catalogue is not used.
    if (::pclose(pipe) != 0 || po.empty()) {
        why = "msgunfmt could not read it";
        return {};
    }
    return parsePo(po);
}

// Hangul decides first: without it a line is english, even if it has no Latin letter. "배터리
// 4500mAh, 무게 187g" is mixed because of its units, so a Korean translation can land in either of
// two groups.
Group groupOf(const std::string& line) {
    bool hangul = false, latin = false;
    for (char32_t c : codePoints(line)) {
        hangul = hangul || isHangulSyllable(UChar32(c)) || isJamo(UChar32(c));
        latin = latin || isLatinLetter(UChar32(c));
    }
    return !hangul ? Group::english : latin ? Group::mixed : Group::korean;
}

// The lines of one half and group, by source: a line is drawn from a source drawn first, so a
// large catalogue does not crowd out the rest.
using Pool = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A sample's face, size, screen and ground, from its half's faces. Each draw is a statement of
// its own, so the order of the draws is the same under any compiler.
void drawLook(Random& r, const std::vector<const Face*>& faces, Sample& s) {
    // faces must not be empty, because below takes a remainder by its argument. Whatever the
    // length of the list, this is one draw, so the size, scale and ground that follow do not
    // depend on it.
    const std::size_t face = r.below(faces.size());
    s.family = faces[face]->family;
    s.bold = faces[face]->bold;
    // 0 to 25, added to 11, gives whole sizes from 11 to 36.
    const std::size_t size = r.below(26);
    s.size = double(11 + size);
    const bool retina = r.chance(50);
    s.scale = retina ? 2 : 1;
    s.dark = r.chance(25);
}

}  // namespace

Corpus drawCorpus(std::uint64_t seed, std::size_t count, const std::filesystem::path& localeDir,
                  std::size_t blocks, bool check) {
    Corpus corpus;
    // Indexed by heldOut, then by Group as a number, so english, korean and mixed must stay the
    // first three enumerators. Blocks have no pool of their own.
    Pool pools[2][3];
    // Shared by both halves, so a line two catalogues have in common belongs to the one read first
    // and cannot leak into the other half.
    std::set<std::string> seen;
    const auto add = [&](bool heldOut, const std::string& line, const char* source) {
        if (!seen.insert(line).second) return;
        const int group = int(groupOf(line));
        Pool& pool = pools[heldOut][group];
        // Sources are added one after another, so comparing with the last entry is enough to group
        // them. An entry gets a line as soon as it is made, so no candidate list is empty when the
        // draws below take a remainder by its size.
        if (pool.empty() || pool.back().first != source) pool.push_back({source, {}});
        pool.back().second.push_back(line);
        ++corpus.pool[heldOut][group];
    };
    // The position s is part of each message's seed, so reordering kSources changes the values
    // filled into placeholders.
    for (std::size_t s = 0; s < kSourceCount; ++s) {
        const Source& source = kSources[s];
        // Written lines go straight to add, without the placeholder, length and letter rules of
        // linesOf.
        if (std::string_view(source.name) == "list") {
            if (source.heldOut)
                for (const char* line : kHeldOutList)
                    add(true, line, "list");
            else
                for (const char* line : kTuningList)
                    add(false, line, "list");
            continue;
        }
        std::string why;
        const auto messages = readCatalogue(localeDir / (std::string(source.name) + ".mo"), why);
        // An unreadable catalogue is recorded and passed over; the pools are then filled from the
        // remaining sources.
        if (messages.empty()) {
            corpus.missing.push_back(std::string(source.name) + " (" + source.package +
                                     "): " + why);
            continue;
        }
        for (std::size_t m = 0; m < messages.size(); ++m) {
            // Each message fills its placeholders from a stream of its own, so adding a source
            // changes no other source's lines.
            Random english{seed * 7919u + s * 1000003u + m};
            for (const auto& line : linesOf(messages[m].english, english, false))
                add(source.heldOut, line, source.name);
            Random korean{seed * 7919u + s * 1000003u + m + 0x9e37u};
            for (const auto& line : linesOf(messages[m].korean, korean, true))
                add(source.heldOut, line, source.name);
        }
    }
    std::vector<const Face*> faces[2];
    for (std::size_t f = 0; f < kFaceCount; ++f)
        faces[kFaces[f].heldOut].push_back(&kFaces[f]);
    // Only the faces of the tuning half are replaced. The text is drawn before the face, and a
    // face costs one draw either way, so the same seed gives the same lines, sizes, scales and
    // grounds with and without check.
    if (check) {
        faces[0].clear();
        for (std::size_t f = 0; f < kCheckFaceCount; ++f)
            faces[0].push_back(&kCheckFaces[f]);
    }

    std::set<std::string> drawn;
    for (std::size_t i = 0; i < count; ++i) {
        // Each sample has its own stream, and drawn holds only earlier samples, so a larger count
        // leaves the first line samples as they were.
        Random r{seed * 1000003u + i};
        Sample s;
        s.index = i;
        s.group = Group(i % 3);
        // Groups cycle fastest and the half changes every three samples: 0 to 2 are tuning, 3 to 5
        // held out. Sample 7 is group 1, korean, and 7 / 3 = 2 is even, so it is tuning.
        s.heldOut = (i / 3) % 2 == 1;
        const Pool& pool = pools[s.heldOut][int(s.group)];
        // Skipping leaves a gap in the indices instead of shifting later samples, so the result
        // may hold fewer than count lines.
        if (pool.empty()) continue;
        const std::size_t source = r.below(pool.size());
        const auto& [name, candidates] = pool[source];
        // A line already drawn is drawn again only when its source runs dry.
        std::size_t at = r.below(candidates.size());
        // After eight further draws a repeat is accepted, which keeps a small source from looping
        // forever.
        for (int tries = 0; tries < 8 && drawn.count(candidates[at]); ++tries)
            at = r.below(candidates.size());
        drawn.insert(candidates[at]);
        s.text = candidates[at];
        s.source = name;
        drawLook(r, faces[s.heldOut], s);
        corpus.samples.push_back(std::move(s));
    }

    // The default is the largest size_t, a marker rather than a number of blocks. 90 lines give 10
    // blocks, and fewer than 9 give none.
    if (blocks == kBlocksByLines) blocks = count / 9;
    for (std::size_t b = 0; b < blocks; ++b) {
        // The seed is altered before it is multiplied, which sets block streams apart from the
        // line streams. Blocks neither consult nor extend drawn, so they may repeat a line.
        Random r{(seed ^ 0xB10C5u) * 1000003u + b};
        Sample s;
        s.index = count + b;
        s.group = Group::blocks;
        s.heldOut = b % 2 == 1;
        const std::size_t extra = r.below(3);
        const std::size_t lines = 2 + extra;
        const bool wrapped = r.chance(50);
        for (std::size_t l = 0; l < lines; ++l) {
            const std::size_t group = r.below(3);
            const Pool& pool = pools[s.heldOut][group];
            // A group with no lines in this half costs the block that line; the block itself is
            // dropped only if nothing was found at all.
            if (pool.empty()) continue;
            const std::size_t source = r.below(pool.size());
            const auto& [name, candidates] = pool[source];
            const std::size_t at = r.below(candidates.size());
            // The separator goes in before every piece but the first, so the text never starts or
            // ends with one. All lines of a block use the same separator, as wrapped is drawn
            // once.
            if (!s.text.empty()) s.text += wrapped ? ' ' : '\n';
            s.text += candidates[at];
            // Sources are joined in line order and may repeat, as in "git+list+git".
            if (!s.source.empty()) s.source += '+';
            s.source += name;
        }
        if (s.text.empty()) continue;
        s.wrapInto = wrapped ? lines : 0;
        drawLook(r, faces[s.heldOut], s);
        corpus.samples.push_back(std::move(s));
    }
    return corpus;
}

}  // namespace lv::report
