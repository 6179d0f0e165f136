/*
 * Builds and parses protocol frames from the catalogue entries, cutting each value to its field's
 * sender cut before framing. Plain and text messages are built in one join, and grouped messages
 * go through GroupFrames, which writes fields straight into the open frame and closes it after
 * groupsPerFrame groups. Parsing applies the data cut first, then each field's kept length. It
 * rejects data with fewer fields than the handler needs.
 */
#include "shared/Messages.h"

#include "shared/Drawing.h"
#include "shared/Text.h"

#include <utility>

namespace dv::msg {

const QList<const MessageSpec*>& AllMessages()
{
    // The list is built on first use, with c2s entries before s2c and the drawing codes. Find
    // returns the first match, so for a word in both lists such as "SAY", asking with Both yields
    // the client-to-server entry.
    static const QList<const MessageSpec*> all = [] {
#define DV_TO_SERVER(name, ...) &c2s::name,
#define DV_TO_CLIENT(name, ...) &s2c::name,
        QList<const MessageSpec*> list = {DV_C2S_MESSAGES(DV_TO_SERVER) DV_S2C_MESSAGES(DV_TO_CLIENT)};
#undef DV_TO_SERVER
#undef DV_TO_CLIENT
        for (const MessageSpec* spec : draw::kAll)
            list.append(spec);
        return list;
    }();
    return all;
}

const MessageSpec* Find(QByteArrayView word, Direction direction)
{
    for (const MessageSpec* spec : AllMessages()) {
        // An entry marked Both matches any request, and a request for Both matches any entry.
        const bool sameWay = spec->direction == direction || spec->direction == Direction::Both ||
                             direction == Direction::Both;
        if (sameWay && spec->wordView() == word)
            return spec;
    }
    return nullptr;
}

namespace {

QByteArray CutToLength(QByteArrayView value, int length)
{
    // A length of zero or less means no cut, so kWhole fields and unlimited cuts pass through
    // unchanged.
    return (length > 0 && value.size() > length ? value.first(length) : value).toByteArray();
}

const FieldSpec& FieldOf(const MessageSpec& spec, int index)
{
    return spec.fields[static_cast<std::size_t>(index)];
}

QByteArray CutField(const MessageSpec& spec, int index, QByteArrayView value)
{
    return CutToLength(value, FieldOf(spec, index).cut);
}

QByteArray CutData(const MessageSpec& spec, QByteArray data)
{
    if (spec.dataCut > 0 && data.size() > spec.dataCut)
        data.truncate(spec.dataCut);
    return data;
}

template <typename Values>
QByteArray BuildFields(const MessageSpec& spec, const Values& values)
{
    Q_ASSERT(spec.payload == Payload::Fields || spec.payload == Payload::Text);
    Q_ASSERT(qsizetype(values.size()) == spec.fieldCount);
    QByteArray data;
    int index = 0;
    // Each value is cut to its own field's cut before joining, and only then is the joined data
    // cut to dataCut. A KICK reason of 100 bytes goes out as its first 64.
    for (const auto& value : values) {
        if (index > 0)
            data.append(kFieldSeparator);
        data.append(CutField(spec, index++, value));
    }
    return BuildFrame(spec.wordView(), CutData(spec, data));
}

} // namespace

QByteArray Build(const MessageSpec& spec, std::initializer_list<QByteArrayView> values)
{
    return BuildFields(spec, values);
}

QByteArray Build(const MessageSpec& spec, const QList<QByteArray>& values)
{
    return BuildFields(spec, values);
}

QByteArray Build(const MessageSpec& spec)
{
    Q_ASSERT(spec.payload == Payload::Dash || spec.payload == Payload::Empty);
    return BuildFrame(spec.wordView(), spec.payload == Payload::Dash ? QByteArrayView("-") : QByteArrayView());
}

QList<QByteArray> BuildGroups(const MessageSpec& spec, const QList<QList<QByteArray>>& items)
{
    GroupFrames frames(spec);
    for (const QList<QByteArray>& item : items) {
        Q_ASSERT(item.size() == spec.fieldCount);
        frames.add(item);
    }
    return frames.take();
}

GroupFrames::GroupFrames(const MessageSpec& spec) : m_spec(spec)
{
    Q_ASSERT(spec.payload == Payload::Groups && spec.groupsPerFrame > 0);
}

void GroupFrames::startFrame()
{
    // The word and command separator are written only when the frame gets its first byte, so
    // take() after an exact multiple of groupsPerFrame adds no empty frame.
    if (m_frame.isEmpty())
        m_frame.append(m_spec.wordView()).append(kCommandSeparator);
}

void GroupFrames::addField(int index, QByteArrayView value)
{
    // Values beyond the entry's field count are dropped, so a longer group still fills only the
    // listed fields.
    if (index >= m_spec.fieldCount)
        return;
    startFrame();
    const int cut = m_spec.fields[static_cast<std::size_t>(index)].cut;
    m_frame.append(cut > 0 && value.size() > cut ? value.first(cut) : value).append(kFieldSeparator);
}

void GroupFrames::endGroup()
{
    // With ULIST's ten groups per frame, 23 groups close two frames of 10 here, and take() closes
    // a third holding 3.
    if (++m_groupsInFrame == m_spec.groupsPerFrame)
        endFrame();
}

void GroupFrames::endFrame()
{
    startFrame();
    // dataStart counts the word plus one byte for the command separator. Every field was followed
    // by a separator, so a frame with data ends in one to chop before the data cut applies.
    const qsizetype dataStart = m_spec.wordView().size() + 1;
    if (m_frame.size() > dataStart)
        m_frame.chop(1); // the trailing field separator
    if (m_spec.dataCut > 0 && m_frame.size() - dataStart > m_spec.dataCut)
        m_frame.truncate(dataStart + m_spec.dataCut);
    m_frame.append(kFrameTerminator);
    m_frames.append(std::exchange(m_frame, QByteArray()));
    m_groupsInFrame = 0;
}

QList<QByteArray> GroupFrames::take()
{
    if (m_groupsInFrame > 0)
        endFrame();
    return std::exchange(m_frames, {});
}

QByteArray Cut(const MessageSpec& spec, int field, QByteArrayView value)
{
    return CutField(spec, field, value);
}

std::optional<QList<QByteArray>> Parse(const MessageSpec& spec, QByteArrayView data)
{
    // Messages without a value yield an empty list whatever the data holds, and are never
    // rejected.
    if (spec.payload == Payload::Dash || spec.payload == Payload::Empty)
        return QList<QByteArray>();
    if (spec.dataCut > 0 && data.size() > spec.dataCut)
        data = data.first(spec.dataCut);
    if (spec.payload == Payload::Text)
        return QList<QByteArray>{CutToLength(data, FieldOf(spec, 0).kept)};
    QList<QByteArray> fields = SplitFields(data);
    if (fields.size() < spec.neededFields)
        return std::nullopt;
    // Groups repeat the listed fields; a plain message's extra fields stay whole.
    const qsizetype listed =
        spec.payload == Payload::Groups ? fields.size() : qMin(fields.size(), qsizetype(spec.fieldCount));
    for (qsizetype i = 0; i < listed; ++i) {
        // In groups the field specs repeat, so with ULIST's four fields, field 5 is a nickname and
        // is kept to 21 bytes.
        const int kept = FieldOf(spec, int(i % spec.fieldCount)).kept;
        if (kept > 0 && fields[i].size() > kept)
            fields[i].truncate(kept);
    }
    return fields;
}

QByteArray EncodeNameList(const QList<QByteArray>& names)
{
    QByteArray field;
    for (const QByteArray& name : names)
        field.append(kListSeparator).append(name);
    return field;
}

QList<QByteArray> DecodeNameList(QByteArrayView field)
{
    // qMin keeps an empty field from being sliced past its end.
    return SplitFields(field.sliced(qMin<qsizetype>(1, field.size())), kListSeparator);
}

} // namespace dv::msg
