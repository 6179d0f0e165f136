#include "Messages.h"

#include "Drawing.h"
#include "Text.h"

#include <utility>

namespace dv::msg {

const QList<const MessageSpec*>& AllMessages()
{
    static const QList<const MessageSpec*> all = [] {
        QList<const MessageSpec*> list = {
            &c2s::Greeting, &c2s::User, &c2s::Pass, &c2s::UListReq, &c2s::Say, &c2s::UserAction,
            &c2s::Away, &c2s::NickChg, &c2s::Part, &c2s::Admin, &c2s::UserInfo, &c2s::Kick, &c2s::Nop,
            &c2s::Pong, &c2s::NewInfo, &c2s::Nick, &c2s::GetWordLists, &c2s::StartGame, &c2s::SkipWord,
            &s2c::Greeting, &s2c::OldVersion, &s2c::UserOk, &s2c::PassOk, &s2c::Join, &s2c::UList,
            &s2c::UListEnd, &s2c::GameRunning, &s2c::Say, &s2c::UserAction, &s2c::Away, &s2c::NickChg,
            &s2c::InfoChg, &s2c::UserInfo, &s2c::Admin, &s2c::KickInfo, &s2c::Part, &s2c::NoWordLists,
            &s2c::WordList, &s2c::WordListEnd, &s2c::GameIsBeingSetUp, &s2c::NewRound, &s2c::NewArtist,
            &s2c::NewWord, &s2c::Hint, &s2c::WordFound, &s2c::PointsChg, &s2c::WordSkipped,
            &s2c::EndOfRound, &s2c::Winner, &s2c::ResetScores, &s2c::ServerMsg, &s2c::Notice,
            &s2c::KickOp, &s2c::ServerQuit, &s2c::Ping};
        for (const MessageSpec* spec : draw::kAll)
            list.append(spec);
        return list;
    }();
    return all;
}

const MessageSpec* Find(QByteArrayView word, Direction direction)
{
    for (const MessageSpec* spec : AllMessages()) {
        const bool sameWay = spec->direction == direction || spec->direction == Direction::Both ||
                             direction == Direction::Both;
        if (sameWay && spec->wordView() == word)
            return spec;
    }
    return nullptr;
}

namespace {

QByteArray CutField(const MessageSpec& spec, int index, QByteArrayView value)
{
    const int cut = spec.fields[static_cast<std::size_t>(index)].cut;
    return (cut > 0 && value.size() > cut ? value.first(cut) : value).toByteArray();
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
    Q_ASSERT(spec.payload == Payload::Fields);
    Q_ASSERT(qsizetype(values.size()) == spec.fieldCount);
    QByteArray data;
    int index = 0;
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
    if (m_frame.isEmpty())
        m_frame.append(m_spec.wordView()).append(kCommandSeparator);
}

void GroupFrames::addField(int index, QByteArrayView value)
{
    if (index >= m_spec.fieldCount)
        return;
    startFrame();
    const int cut = m_spec.fields[static_cast<std::size_t>(index)].cut;
    m_frame.append(cut > 0 && value.size() > cut ? value.first(cut) : value).append(kFieldSeparator);
}

void GroupFrames::endGroup()
{
    if (++m_groupsInFrame == m_spec.groupsPerFrame)
        endFrame();
}

void GroupFrames::endFrame()
{
    startFrame();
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

std::optional<QList<QByteArray>> Parse(const MessageSpec& spec, QByteArrayView data)
{
    QList<QByteArray> fields = SplitFields(data);
    if (fields.size() < spec.neededFields)
        return std::nullopt;
    return fields;
}

} // namespace dv::msg
