/*
 * Maps extensions to their wire names and converts entry lists to and from the text carried in
 * EXTOFFER and EXTACCEPT. The list is separated by byte 4. Decode uses Find and FindEntry to drop
 * unknown names and repeated ones.
 */
#include "shared/Extensions.h"

#include "shared/Frame.h"

#include <algorithm>
#include <array>

namespace dv::ext {

namespace {
// Built from DV_EXTENSIONS in enum order, so an Extension indexes it directly and Find turns a
// position back into one.
constexpr std::array kNames = {
#define DV_EXTENSION_NAME(name, word) QByteArrayView(word),
    DV_EXTENSIONS(DV_EXTENSION_NAME)
#undef DV_EXTENSION_NAME
};
} // namespace

QByteArrayView Name(Extension extension)
{
    return kNames[std::size_t(extension)];
}

std::optional<Extension> Find(QByteArrayView name)
{
    const auto found = std::find(kNames.begin(), kNames.end(), name);
    if (found == kNames.end())
        return std::nullopt;
    return Extension(found - kNames.begin());
}

QByteArray Encode(const Entries& entries)
{
    QByteArray list;
    for (const Entry& entry : entries) {
        // Separators go only between entries, so an empty list encodes as empty text.
        if (!list.isEmpty())
            list += kListSeparator;
        list += Name(entry.extension).toByteArray();
        if (!entry.value.isEmpty())
            list += '=' + entry.value.left(kMaxValue);
    }
    return list;
}

Entries Decode(QByteArrayView list)
{
    Entries entries;
    for (const QByteArray& item : SplitFields(list, kListSeparator)) {
        const qsizetype equals = item.indexOf('=');
        // The name is everything before the first "=": "choose=3" gives the name "choose" and the
        // value "3", while "close" gives an empty value.
        const std::optional<Extension> extension = Find(QByteArrayView(item).first(equals < 0 ? item.size() : equals));
        // Unknown names and later repeats are skipped, so the first entry for each name wins.
        if (!extension || FindEntry(entries, *extension))
            continue;
        entries.append({*extension, equals < 0 ? QByteArray() : item.mid(equals + 1).left(kMaxValue)});
    }
    return entries;
}

const Entry* FindEntry(const Entries& entries, Extension extension)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [extension](const Entry& entry) { return entry.extension == extension; });
    return found == entries.end() ? nullptr : &*found;
}

} // namespace dv::ext
