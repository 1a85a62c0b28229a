#include "MarkdownBlockModel.h"

#include <optional>

MarkdownBlockModel::MarkdownBlockModel(QObject *parent)
    : QAbstractListModel(parent)
{
    m_showMore.setSingleShot(true);
    m_showMore.setInterval(frameMs);
    connect(&m_showMore, &QTimer::timeout, this, &MarkdownBlockModel::showMoreRows);
}

void MarkdownBlockModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    // The finished blocks stay when the text before the last block is unchanged.
    // Cutting goes on from the start of the last block, inside its code fence, quote or table
    // when it is a later piece of a long one: the work of one refresh is the last block and what
    // is new.
    size_t keep = 0;
    qsizetype from = 0;
    std::optional<MarkdownBlock> continued;
    if (!m_blocks.empty()) {
        const MarkdownBlock &last = m_blocks.back();
        if (text.size() >= last.start && QStringView(text).left(last.start) == QStringView(m_text).left(last.start)) {
            keep = m_blocks.size() - 1;
            from = last.start;
            if (!last.opensBlock)
                continued = last;
        }
    }
    // The last row holds the last block: it is made again from its first block on.
    const size_t firstRow = keep > 0 ? m_rows.size() - 1 : 0;
    const size_t firstBlock = keep > 0 ? m_rowFirstBlock[firstRow] : 0;

    const QString oldText = m_text;
    const std::vector<MarkdownBlock> oldRows(m_rows.begin() + qsizetype(firstRow), m_rows.end());
    m_text = text;
    m_blocks.resize(keep);
    for (MarkdownBlock &block :
         MarkdownBlocks::split(QStringView(m_text).mid(from), from, continued ? &*continued : nullptr))
        m_blocks.push_back(std::move(block));
    m_rows.resize(firstRow);
    m_rowFirstBlock.resize(firstRow);
    appendRows(firstBlock);

    // Shown rows whose text changed are reported; shown rows past the new end go.
    const size_t stillShown = std::min(m_shown, m_rows.size());
    for (size_t i = firstRow; i < stillShown; ++i) {
        const MarkdownBlock &now = m_rows[i];
        const MarkdownBlock *old = i - firstRow < oldRows.size() ? &oldRows[i - firstRow] : nullptr;
        const bool same = old && old->kind == now.kind && old->language == now.language
            && old->opensBlock == now.opensBlock && old->tableHeader == now.tableHeader
            && QStringView(oldText).mid(old->start, old->length) == QStringView(m_text).mid(now.start, now.length);
        if (!same)
            emit dataChanged(index(int(i)), index(int(i)));
    }
    if (stillShown < m_shown) {
        beginRemoveRows({}, int(stillShown), int(m_shown) - 1);
        m_shown = stillShown;
        endRemoveRows();
    }
    showMoreRows();
    emit textChanged();
}

void MarkdownBlockModel::appendRows(size_t firstBlock)
{
    for (size_t i = firstBlock; i < m_blocks.size(); ++i) {
        const MarkdownBlock &block = m_blocks[i];
        const bool joins = block.kind == MarkdownBlock::Kind::text && !m_rows.empty()
            && m_rows.back().kind == MarkdownBlock::Kind::text
            && block.start + block.length - m_rows.back().start <= MarkdownBlocks::maxBlockLength;
        if (joins) {
            m_rows.back().length = block.start + block.length - m_rows.back().start;
            continue;
        }
        m_rows.push_back(block);
        m_rowFirstBlock.push_back(i);
    }
}

void MarkdownBlockModel::showMoreRows()
{
    if (m_shown >= m_rows.size()) {
        m_showMore.stop();
        return;
    }
    // At least one row, then as many as fit in the budget of one frame.
    size_t end = m_shown + 1;
    qsizetype budget = newTextPerFrame - m_rows[m_shown].length;
    while (end < m_rows.size() && end - m_shown < newRowsPerFrame && m_rows[end].length <= budget) {
        budget -= m_rows[end].length;
        ++end;
    }
    beginInsertRows({}, int(m_shown), int(end) - 1);
    m_shown = end;
    endInsertRows();
    if (m_shown < m_rows.size())
        m_showMore.start();
}

QString MarkdownBlockModel::rowText(size_t row) const
{
    const MarkdownBlock &block = m_rows[row];
    const QStringView view = QStringView(m_text).mid(block.start, block.length);
    switch (block.kind) {
    case MarkdownBlock::Kind::code:
        return MarkdownBlocks::codeBody(view, block.opensBlock);
    case MarkdownBlock::Kind::quote:
        return MarkdownBlocks::quoteBody(view);
    case MarkdownBlock::Kind::table:
        return MarkdownBlocks::tableBody(view, block.tableHeader);
    case MarkdownBlock::Kind::text:
        break;
    }
    return view.toString();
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

int MarkdownBlockModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown);
}

QVariant MarkdownBlockModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const size_t row = size_t(index.row());
    if (row >= m_rows.size())
        return {}; // a row being removed: its text is gone already
    switch (role) {
    case Qt::DisplayRole:
    case BlockTextRole:
        return rowText(row);
    case IsCodeRole:
        return m_rows[row].kind == MarkdownBlock::Kind::code;
    case KindRole:
        return kindName(m_rows[row].kind);
    case LanguageRole:
        return m_rows[row].language;
    default:
        return {};
    }
}

QHash<int, QByteArray> MarkdownBlockModel::roleNames() const
{
    return {{BlockTextRole, "blockText"}, {IsCodeRole, "isCode"}, {LanguageRole, "language"}, {KindRole, "kind"}};
}
