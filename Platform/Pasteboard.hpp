#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lv::platform {

// Uniform type identifiers of the pasteboard's usual contents.
namespace PasteboardType {
inline constexpr const char* string = "public.utf8-plain-text";
inline constexpr const char* rtf = "public.rtf";
inline constexpr const char* png = "public.png";
inline constexpr const char* tiff = "public.tiff";
inline constexpr const char* fileURL = "public.file-url";
}  // namespace PasteboardType

// One item on the pasteboard: the same thing offered as several types (type → bytes).
struct PasteboardItem {
    std::map<std::string, std::string> data;
    friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;
};

// The general pasteboard. Safe to use from any thread.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Empties the pasteboard; answers the new change count.
    virtual std::int64_t clearContents() = 0;
    virtual bool setString(const std::string& text) = 0;
    // The text of the first item that offers plain text.
    virtual std::optional<std::string> string() = 0;
    virtual std::int64_t changeCount() = 0;
    // Every item with every type it offers, and a write of whole items after the present ones.
    virtual std::vector<PasteboardItem> items() = 0;
    virtual bool writeItems(const std::vector<PasteboardItem>& items) = 0;

    // What the pasteboard holds, of every type, to be put back later by restore().
    std::vector<PasteboardItem> save() { return items(); }
    // Replaces the contents with saved ones (empty: leaves the pasteboard empty).
    bool restore(const std::vector<PasteboardItem>& saved);
};

}  // namespace lv::platform
