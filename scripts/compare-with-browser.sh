#!/usr/bin/env bash
# Lays out each fixture page in headless Chromium and in the simulated browser, at the same
# window width, and prints each block's box and each text run's line boxes side by side
# (x y width height, relative to the page's top-left corner). Not part of CI: it needs the
# chromium package and takes a few seconds per page.
#
#   scripts/compare-with-browser.sh [BUILD_DIR] [WIDTH] [PAGE.html...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/werror}
width=${2:-800}
shift $(( $# > 2 ? 2 : $# ))
pages=("$@")
[ ${#pages[@]} -gt 0 ] || pages=(Tests/Fixtures/*.html)
chromium=${CHROMIUM:-/usr/bin/chromium}
dump="$build/lumivane_layout_dump"
[ -x "$dump" ] || { echo "build $dump first (cmake --build $build)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Walks the page in document order as the simulator's dump does: blocks with their boxes, text
# nodes with the boxes of their line fragments, written into the page for --dump-dom to print.
cat >"$tmp/measure.js" <<'JS'
addEventListener('load', () => {
  const blocks = new Set(['P','H1','H2','H3','H4','H5','H6','UL','OL','LI','BLOCKQUOTE','DIV',
                          'PRE','SECTION','ARTICLE','HEADER','FOOTER','MAIN','NAV','ASIDE','FIGURE',
                          'DL','DT','DD','HR','ADDRESS','MENU','TABLE','TR','TD','TH','CAPTION']);
  const n = v => v.toFixed(2);
  const box = r => `${n(r.left)} ${n(r.top)} ${n(r.width)} ${n(r.height)}`;
  const out = [];
  const walk = node => {
    if (node.nodeType === Node.TEXT_NODE) {
      const text = node.textContent.replace(/\s+/g, ' ').trim();
      if (!text) return;
      const range = document.createRange();
      range.selectNodeContents(node);
      const rects = [...range.getClientRects()].filter(r => r.width > 0).map(box);
      out.push(['text', text, ...rects].join('\t'));
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    if (['SCRIPT','STYLE','HEAD','TITLE'].includes(node.tagName)) return;
    if (getComputedStyle(node).display === 'none') return;
    if (blocks.has(node.tagName))
      out.push(['block', node.tagName.toLowerCase(), box(node.getBoundingClientRect())].join('\t'));
    for (const child of node.childNodes) walk(child);
  };
  walk(document.body);
  const pre = document.createElement('pre');
  pre.id = 'lv-layout';
  pre.textContent = '\n' + out.join('\n') + '\n';
  document.documentElement.appendChild(pre);
});
JS

for page in "${pages[@]}"; do
  name=$(basename "$page")
  # The page itself, with the measuring script at its end, beside its own resources.
  copy="$(dirname "$page")/.compare-$name"
  { cat "$page"; printf '<script>%s</script>\n' "$(cat "$tmp/measure.js")"; } >"$copy"
  "$chromium" --headless --no-sandbox --disable-gpu --hide-scrollbars \
    --window-size="$width,800" --dump-dom "file://$PWD/$copy" 2>/dev/null >"$tmp/dom.html" || true
  rm -f "$copy"
  python3 - "$tmp/dom.html" >"$tmp/browser.txt" <<'PY'
import html, re, sys
dom = open(sys.argv[1], encoding='utf-8').read()
m = re.search(r'<pre id="lv-layout">(.*?)</pre>', dom, re.S)
print(html.unescape(m.group(1)).strip() if m else '')
PY
  "$dump" "$page" "$width" >"$tmp/sim.txt"
  echo "== $name at $width px"
  python3 - "$tmp/browser.txt" "$tmp/sim.txt" <<'PY'
import sys
def rows(path):
    return [l.rstrip('\n').split('\t') for l in open(path, encoding='utf-8') if l.strip()]
browser, sim = rows(sys.argv[1]), rows(sys.argv[2])
def boxes(row):
    return [tuple(float(v) for v in r.split()) for r in (row[2:] if row[0] == 'block' else row[2:])]
same_lines = 0; texts = 0; worst = 0.0
for i in range(max(len(browser), len(sim))):
    b = browser[i] if i < len(browser) else ['-', '-']
    s = sim[i] if i < len(sim) else ['-', '-']
    label = (b[1] if b[0] != '-' else s[1])[:40]
    print(f"{b[0]:5} {label}")
    bb, sb = (boxes(b) if b[0] != '-' else []), (boxes(s) if s[0] != '-' else [])
    for k in range(max(len(bb), len(sb))):
        bs = ' '.join(f"{v:8.2f}" for v in bb[k]) if k < len(bb) else ' ' * 35
        ss = ' '.join(f"{v:8.2f}" for v in sb[k]) if k < len(sb) else ''
        d = max((abs(x - y) for x, y in zip(bb[k], sb[k])), default=0) if k < len(bb) and k < len(sb) else float('nan')
        if d == d: worst = max(worst, d)
        print(f"   browser {bs}   sim {ss}   Δ {d:.2f}")
    if b[0] == 'text' and s[0] == 'text':
        texts += 1
        same_lines += len(bb) == len(sb)
        if len(bb) != len(sb): print(f"   ** line count differs: browser {len(bb)}, sim {len(sb)}")
    elif b[0] != s[0] or (b[0] == 'block' and b[1] != s[1]):
        print(f"   ** rows differ: browser {b[:2]}, sim {s[:2]}")
print(f"-- text runs with the same number of lines: {same_lines}/{texts}; largest difference {worst:.2f} px")
PY
done
