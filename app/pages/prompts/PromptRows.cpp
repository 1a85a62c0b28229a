/*
 * A flat list model of PromptInfo entries. setPrompts replaces the whole list with a reset, while
 * removeAt and setInstalled change single rows with matching notifications. data exposes the
 * identifier, the wrapped title and description, and an installed flag.
 */
#include "PromptRows.h"

#include "pages/TextUtil.h"

void PromptRows::setPrompts(const QList<PromptInfo> &prompts)
{
    beginResetModel();
    m_prompts = prompts;
    endResetModel();
}

int PromptRows::rowOf(const QString &promptId) const
{
    // A linear scan that returns the first match, or -1 when none matches.
    for (int row = 0; row < m_prompts.size(); ++row) {
        if (m_prompts.at(row).promptId == promptId)
            return row;
    }
    return -1;
}

void PromptRows::removeAt(int row)
{
    // Out-of-range rows, including rowOf's -1, are ignored.
    if (row < 0 || row >= m_prompts.size())
        return;
    beginRemoveRows({}, row, row);
    m_prompts.removeAt(row);
    endRemoveRows();
}

void PromptRows::setInstalled(int row)
{
    if (row < 0 || row >= m_prompts.size())
        return;
    // Only the installed role is reported changed, since the title and description stay the same.
    m_prompts[row].isUsed = QStringLiteral("1");
    emit dataChanged(index(row), index(row), {InstalledRole});
}

int PromptRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_prompts.size());
}

QVariant PromptRows::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and indexes with a parent give an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PromptInfo &prompt = m_prompts.at(index.row());
    switch (role) {
    case PromptIdRole:
        return prompt.promptId;
    case Qt::DisplayRole:
    case TitleRole:
        return TextUtil::breakWord(prompt.promptTitle);
    case DescRole:
        return TextUtil::breakWord(prompt.promptDesc);
    case InstalledRole:
        // Stored as text: only "1" reads as installed, and any other value reads as not installed.
        return prompt.isUsed == QLatin1String("1");
    default:
        return {};
    }
}

QHash<int, QByteArray> PromptRows::roleNames() const
{
    return {{PromptIdRole, "promptId"},
            {TitleRole, "promptTitle"},
            {DescRole, "promptDesc"},
            {InstalledRole, "installed"}};
}
