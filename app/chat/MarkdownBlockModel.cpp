#include "MarkdownBlockModel.h"

#include "MarkdownDocument.h"

#include <QTextDocument>
#include <optional>

MarkdownBlockModel::MarkdownBlockModel(QObject *parent)
    : QAbstractListModel(parent)
{
    m_showMore.setSingleShot(true);
    m_showMore.setInterval(frameMs);
    connect(&m_showMore, &QTimer::timeout, this, &MarkdownBlockModel::nextStep);
}

void MarkdownBlockModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    const QString oldText = m_text; // shared: the rows were cut from it
    m_text = text;
    if (!m_growing)
        sourceChanged(oldText);
    emit textChanged();
}

void MarkdownBlockModel::setGrowingText(GrowingText *text)
{
    if (text == m_growing)
        return;
    if (m_growing)
        disconnect(m_growing, nullptr, this, nullptr);
    if (text && text->isFinished()) {
        // A text that arrived already: nothing more to follow.
        m_growing = nullptr;
        setText(text->finishedText());
        emit growingTextChanged();
        return;
    }
    const QStringView oldText = m_growing ? m_growing->view() : QStringView(m_text);
    m_growing = text;
    if (m_growing) {
        connect(m_growing, &GrowingText::grown, this, [this] {
            // Only appended to: the rows cut so far are still the text's.
            cutFurther(source(), m_cutEnd > 0);
        });
        connect(m_growing, &GrowingText::finished, this, &MarkdownBlockModel::takeFinishedText);
    }
    sourceChanged(oldText);
    emit growingTextChanged();
}

void MarkdownBlockModel::takeFinishedText()
{
    // The same text as shown: the rows stay as they are.
    const QString finished = m_growing->finishedText();
    disconnect(m_growing, nullptr, this, nullptr);
    m_growing = nullptr;
    m_text = finished;
    if (m_cutEnd < m_text.size())
        cutFurther(m_text, m_cutEnd > 0); // what arrived since the last refresh
    emit growingTextChanged();
    emit textChanged();
}

void MarkdownBlockModel::sourceChanged(QStringView oldText)
{
    // The finished rows stay when the text before the last row is unchanged.
    const QStringView text = source();
    const qsizetype lastStart = m_rows.empty() ? 0 : m_rows.back().start;
    const bool goesOn = m_cutEnd > 0 && text.size() >= lastStart && text.left(lastStart) == oldText.left(lastStart);
    cutFurther(oldText, goesOn);
}

void MarkdownBlockModel::cutFurther(QStringView oldText, bool goesOn)
{
    // Cutting goes on from the start of the last row, inside its code fence, quote or table when
    // it is a later piece of a long one, and reaches at most newCutPerStep characters past what
    // was cut before: the work of one step is the last row (a few thousand characters at most)
    // and a bounded part of what is new, however much arrived at once. The blocks themselves are
    // not kept: the rows hold their offsets and what cutting on from a row's start needs (its
    // first block's kind, fence and table header), which for a reply of megabytes is tens of
    // thousands of blocks fewer.
    const bool resumes = goesOn && !m_rows.empty();
    const size_t firstRow = resumes ? m_rows.size() - 1 : 0;
    qsizetype from = 0;
    std::optional<MarkdownBlock> continued;
    if (resumes) {
        const MarkdownBlock &last = m_rows.back();
        from = last.start;
        if (!last.opensBlock)
            continued = last;
    }
    const QStringView text = source();
    qsizetype end = std::min(text.size(), (goesOn ? m_cutEnd : 0) + newCutPerStep);
    if (end < text.size() && text[end - 1].isHighSurrogate())
        --end;

    // The row before the last one is compared as well: the last row's text may now run on in it.
    const size_t firstChanged = firstRow > 0 ? firstRow - 1 : 0;
    const std::vector<MarkdownBlock> oldRows(m_rows.begin() + qsizetype(firstChanged), m_rows.end());
    m_rows.resize(firstRow);
    MarkdownBlocks::appendRows(m_rows,
                               MarkdownBlocks::split(text.mid(from, end - from), from, continued ? &*continued : nullptr));
    m_cutEnd = end;

    // Shown rows whose text changed are reported; shown rows past the new end go.
    const size_t stillShown = std::min(m_shown, m_rows.size());
    for (size_t i = firstChanged; i < stillShown; ++i) {
        const MarkdownBlock &now = m_rows[i];
        const MarkdownBlock *old = i - firstChanged < oldRows.size() ? &oldRows[i - firstChanged] : nullptr;
        const bool same = old && old->kind == now.kind && old->language == now.language
            && old->opensBlock == now.opensBlock && old->tableHeader == now.tableHeader
            && oldText.mid(old->start, old->length) == text.mid(now.start, now.length);
        if (!same)
            emit dataChanged(index(int(i)), index(int(i)));
    }
    if (stillShown < m_shown) {
        beginRemoveRows({}, int(stillShown), int(m_shown) - 1);
        m_shown = stillShown;
        endRemoveRows();
    }
    showMoreRows();
}

void MarkdownBlockModel::nextStep()
{
    if (m_cutEnd < source().size())
        cutFurther(source(), true);
    else
        showMoreRows();
}

void MarkdownBlockModel::showMoreRows()
{
    if (m_shown >= m_rows.size()) {
        if (isComplete())
            m_showMore.stop();
        else
            m_showMore.start(); // more text to cut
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
    if (!isComplete())
        m_showMore.start();
}

QString MarkdownBlockModel::rowText(size_t row) const
{
    const MarkdownBlock &block = m_rows[row];
    const QStringView view = source().mid(block.start, block.length);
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

QString MarkdownBlockModel::plainText() const
{
    QStringList parts;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        QString part;
        switch (m_rows[row].kind) {
        case MarkdownBlock::Kind::code:
            part = rowText(row);
            break;
        case MarkdownBlock::Kind::quote: {
            // A quote's blocks are rows of their own.
            MarkdownBlockModel quoted;
            quoted.setText(rowText(row));
            part = quoted.plainText();
            break;
        }
        case MarkdownBlock::Kind::table:
        case MarkdownBlock::Kind::text: {
            QTextDocument document;
            MarkdownDocument::render(&document, rowText(row), {});
            part = document.toPlainText();
            break;
        }
        }
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral("\n\n"));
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
