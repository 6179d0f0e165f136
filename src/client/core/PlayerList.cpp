#include "client/core/PlayerList.h"

#include "shared/Numbers.h"
#include "shared/Text.h"

#include <QFont>

namespace dv::client {

void HeldColoursView::HoldColours()
{
    m_shown.clear();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

void HeldColoursView::ShowColour(const QString& key, int row)
{
    if (m_shown.contains(key))
        return;
    m_shown.insert(key);
    // The colour may equal the one the model held, which tells no view.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::ForegroundRole});
}

QVariant HeldColoursView::data(const QModelIndex& index, int role) const
{
    if (role == Qt::ForegroundRole &&
        !m_shown.contains(index.siblingAtColumn(PlayerList::UserColumn).data(PlayerList::kKeyRole).toString()))
        return {};
    return QIdentityProxyModel::data(index, role);
}

PlayerList::PlayerList()
{
    m_model.setColumnCount(2);
    m_model.setHorizontalHeaderLabels({QStringLiteral("User"), QStringLiteral("Score")});
    m_barView.setSourceModel(&m_model);
}

QString PlayerList::Key(std::int32_t id)
{
    return QLatin1Char('_') + QString::number(id);
}

bool PlayerList::Add(std::int32_t id, const QByteArray& name, const QByteArray& score, bool bold)
{
    if (!m_rows.contains(id)) {
        if (Count() >= kMaxEntries)
            return false;
        auto* user = new QStandardItem;
        user->setEditable(false);
        user->setData(Key(id), kKeyRole);
        auto* points = new QStandardItem;
        points->setEditable(false);
        m_model.appendRow({user, points});
        m_rows.insert(id, user);
        SetColour(id, QColor(0, 0, 0));
    }
    SetText(id, name);
    SetScore(id, score);
    SetBold(id, bold);
    return true;
}

bool PlayerList::Remove(std::int32_t id)
{
    QStandardItem* user = item(id);
    if (!user)
        return false;
    m_rows.remove(id);
    m_model.removeRow(user->row());
    return true;
}

void PlayerList::Clear()
{
    m_rows.clear();
    m_model.removeRows(0, m_model.rowCount());
}

std::optional<QByteArray> PlayerList::Text(std::int32_t id) const
{
    const QStandardItem* user = item(id);
    if (!user)
        return std::nullopt;
    return ToWire(user->text());
}

QByteArray PlayerList::Score(std::int32_t id) const
{
    const QStandardItem* user = item(id);
    return user ? ToWire(m_model.item(user->row(), ScoreColumn)->text()) : QByteArray();
}

bool PlayerList::IsBold(std::int32_t id) const
{
    const QStandardItem* user = item(id);
    return user && user->font().bold();
}

QColor PlayerList::Colour(std::int32_t id) const
{
    const QStandardItem* user = item(id);
    return user ? user->foreground().color() : QColor();
}

void PlayerList::SetText(std::int32_t id, const QByteArray& name)
{
    if (QStandardItem* user = item(id))
        user->setText(FromWire(name));
}

void PlayerList::SetScore(std::int32_t id, const QByteArray& score)
{
    if (QStandardItem* user = item(id))
        m_model.item(user->row(), ScoreColumn)->setText(FromWire(NumberText(ReadInteger(score))));
}

void PlayerList::SetBold(std::int32_t id, bool bold)
{
    QStandardItem* user = item(id);
    if (!user)
        return;
    for (int column : {UserColumn, ScoreColumn}) {
        QStandardItem* cell = m_model.item(user->row(), column);
        QFont font = cell->font();
        font.setBold(bold);
        cell->setFont(font);
    }
}

void PlayerList::SetColour(std::int32_t id, const QColor& colour)
{
    QStandardItem* user = item(id);
    if (!user)
        return;
    m_barView.ShowColour(Key(id), user->row());
    for (int column : {UserColumn, ScoreColumn})
        m_model.item(user->row(), column)->setForeground(colour);
}

void PlayerList::SetAllColours(const QColor& colour)
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        SetColour(it.key(), colour);
}

std::int32_t PlayerList::IdAt(int row) const
{
    const QStandardItem* user = m_model.item(row, UserColumn);
    return user ? ReadInt32(ToWire(user->data(kKeyRole).toString().mid(1))) : 0;
}

int PlayerList::RowOf(std::int32_t id) const
{
    const QStandardItem* user = item(id);
    return user ? user->row() : -1;
}

QStandardItem* PlayerList::item(std::int32_t id) const
{
    return m_rows.value(id, nullptr);
}

} // namespace dv::client
