#include "ReplyRowLayout.h"

#include <algorithm>
#include <ranges>

ReplyRowLayout::ReplyRowLayout(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void ReplyRowLayout::setSpacing(qreal spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    rowsChanged(0);
    emit spacingChanged();
}

void ReplyRowLayout::setCount(int count)
{
    const size_t rows = size_t(std::max(count, 0));
    if (rows == m_rows.size())
        return;
    const size_t changedFrom = std::min(rows, m_rows.size());
    m_rows.resize(rows);
    rowsChanged(changedFrom);
    emit countChanged();
}

void ReplyRowLayout::setViewTop(qreal top)
{
    if (top == m_viewTop)
        return;
    m_viewTop = top;
    polish();
    emit viewChanged();
}

void ReplyRowLayout::setViewBottom(qreal bottom)
{
    if (bottom == m_viewBottom)
        return;
    m_viewBottom = bottom;
    polish();
    emit viewChanged();
}

void ReplyRowLayout::attach(int index, QQuickItem *row)
{
    if (index < 0 || !row)
        return;
    if (size_t(index) >= m_rows.size())
        setCount(index + 1);
    m_rows[size_t(index)].item = row;
    rowsChanged(size_t(index));
}

void ReplyRowLayout::measure(int index, qreal height)
{
    if (index < 0)
        return;
    if (size_t(index) >= m_rows.size())
        setCount(index + 1);
    Row &row = m_rows[size_t(index)];
    if (row.height == height)
        return;
    row.height = height;
    rowsChanged(size_t(index));
}

void ReplyRowLayout::rowsChanged(size_t from)
{
    m_placedUpTo = std::min(m_placedUpTo, from);
    polish();
}

ReplyRowLayout::Span ReplyRowLayout::rowsWithin(qreal top, qreal bottom) const
{
    const auto indices = std::views::iota(size_t(0), m_rows.size());
    const size_t first = *std::ranges::partition_point(
        indices, [&](size_t i) { return m_y[i] + m_rows[i].height < top; });
    const size_t end = *std::ranges::partition_point(indices, [&](size_t i) { return m_y[i] <= bottom; });
    return {first, std::max(first, end)};
}

ReplyRowLayout::Span ReplyRowLayout::drawnRows() const
{
    if (!qIsFinite(m_viewTop) || !qIsFinite(m_viewBottom))
        return {0, m_rows.size()};
    const qreal reach = (m_viewBottom - m_viewTop) * drawnReach;
    return rowsWithin(m_viewTop - reach, m_viewBottom + reach);
}

void ReplyRowLayout::showRow(size_t index, bool drawn)
{
    if (QQuickItem *item = m_rows[index].item)
        item->setVisible(drawn);
}

void ReplyRowLayout::updatePolish()
{
    // Positions from the first changed row on; the rows before it stay where they are.
    const size_t from = std::min(m_placedUpTo, m_rows.size());
    m_y.resize(m_rows.size());
    qreal y = from == 0 ? 0 : m_y[from - 1] + m_rows[from - 1].height + m_spacing;
    for (size_t i = from; i < m_rows.size(); ++i) {
        m_y[i] = y;
        if (QQuickItem *item = m_rows[i].item) {
            item->setY(y);
            item->setHeight(m_rows[i].height);
        }
        y += m_rows[i].height + m_spacing;
    }
    m_placedUpTo = m_rows.size();
    setImplicitHeight(m_rows.empty() ? 0 : y - m_spacing);

    // Only rows that were drawn, are drawn now, or moved can change whether they are drawn.
    const Span drawn = drawnRows();
    const auto update = [&](size_t first, size_t end) {
        for (size_t i = first; i < std::min(end, m_rows.size()); ++i)
            showRow(i, i >= drawn.first && i < drawn.end);
    };
    update(m_drawn.first, m_drawn.end);
    update(drawn.first, drawn.end);
    update(from, m_rows.size());
    m_drawn = drawn;
}
