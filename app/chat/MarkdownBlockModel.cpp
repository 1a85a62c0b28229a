#include "MarkdownBlockModel.h"

void MarkdownBlockModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    // The finished blocks stay when the text before the last block is unchanged.
    size_t keep = 0;
    qsizetype from = 0;
    if (!m_blocks.empty()) {
        const qsizetype lastStart = m_blocks.back().start;
        if (text.size() >= lastStart && QStringView(text).left(lastStart) == QStringView(m_text).left(lastStart)) {
            keep = m_blocks.size() - 1;
            from = lastStart;
        }
    }
    const QString oldText = m_text;
    m_text = text;
    std::vector<MarkdownBlock> tail = MarkdownBlocks::split(QStringView(m_text).mid(from), from);

    const size_t oldCount = m_blocks.size();
    const size_t newCount = keep + tail.size();
    // Rows present before and after: report those whose block changed.
    for (size_t i = keep; i < std::min(oldCount, newCount); ++i) {
        const MarkdownBlock &old = m_blocks[i];
        const MarkdownBlock &now = tail[i - keep];
        const bool same = old.kind == now.kind && old.language == now.language && old.length == now.length
            && QStringView(oldText).mid(old.start, old.length) == QStringView(m_text).mid(now.start, now.length);
        m_blocks[i] = now;
        if (!same)
            emit dataChanged(index(int(i)), index(int(i)));
    }
    if (newCount > oldCount) {
        beginInsertRows({}, int(oldCount), int(newCount) - 1);
        for (size_t i = oldCount; i < newCount; ++i)
            m_blocks.push_back(tail[i - keep]);
        endInsertRows();
    } else if (newCount < oldCount) {
        beginRemoveRows({}, int(newCount), int(oldCount) - 1);
        m_blocks.resize(newCount);
        endRemoveRows();
    }
    emit textChanged();
}

QString MarkdownBlockModel::kindName(MarkdownBlock::Kind kind)
{
    switch (kind) {
    case MarkdownBlock::Kind::code:
        return QStringLiteral("code");
    case MarkdownBlock::Kind::quote:
        return QStringLiteral("quote");
    case MarkdownBlock::Kind::table:
        return QStringLiteral("table");
    case MarkdownBlock::Kind::text:
        break;
    }
    return QStringLiteral("text");
}

QString MarkdownBlockModel::blockText(size_t row) const
{
    const MarkdownBlock &block = m_blocks[row];
    const QStringView view = QStringView(m_text).mid(block.start, block.length);
    switch (block.kind) {
    case MarkdownBlock::Kind::code:
        return MarkdownBlocks::codeBody(view);
    case MarkdownBlock::Kind::quote:
        return MarkdownBlocks::quoteBody(view);
    case MarkdownBlock::Kind::text:
    case MarkdownBlock::Kind::table:
        break;
    }
    return view.toString();
}

int MarkdownBlockModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QVariant MarkdownBlockModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const size_t row = size_t(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case BlockTextRole:
        return blockText(row);
    case IsCodeRole:
        return m_blocks[row].kind == MarkdownBlock::Kind::code;
    case KindRole:
        return kindName(m_blocks[row].kind);
    case LanguageRole:
        return m_blocks[row].language;
    default:
        return {};
    }
}

QHash<int, QByteArray> MarkdownBlockModel::roleNames() const
{
    return {{BlockTextRole, "blockText"}, {IsCodeRole, "isCode"}, {LanguageRole, "language"}, {KindRole, "kind"}};
}
