#include "ReplyRowLayout.h"

#include <algorithm>
#include <ranges>

ReplyRowLayout::ReplyRowLayout(QQuickItem *parent)
    : QQuickItem(parent)
{
    m_measureMore.setSingleShot(true);
    connect(&m_measureMore, &QTimer::timeout, this, [this] { polish(); });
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
    m_drawn.end = std::min(m_drawn.end, rows);
    m_drawn.first = std::min(m_drawn.first, m_drawn.end);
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
    // A new row item comes loaded (its content may have reported its height already); it is drawn
    // once a polish finds it near the view.
    m_rows[size_t(index)].item = row;
    m_rows[size_t(index)].loaded = true;
    row->setVisible(false);
    rowsChanged(size_t(index));
}

void ReplyRowLayout::measure(int index, qreal height)
{
    if (index < 0)
        return;
    if (size_t(index) >= m_rows.size())
        setCount(index + 1);
    Row &row = m_rows[size_t(index)];
    if (!row.loaded)
        return; // the content being let go
    row.measured = true;
    if (row.height == height)
        return;
    row.height = height;
    rowsChanged(size_t(index));
}

void ReplyRowLayout::contentChanged(int index)
{
    if (index < 0 || size_t(index) >= m_rows.size())
        return;
    Row &row = m_rows[size_t(index)];
    if (row.loaded)
        return; // its content reports its new height itself
    row.measured = false;
    polish();
}

void ReplyRowLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() == oldGeometry.width())
        return;
    // Loaded rows lay out again and report; the others' heights are of the old width.
    for (Row &row : m_rows)
        row.measured = row.measured && row.loaded;
    polish();
}

void ReplyRowLayout::rowsChanged(size_t from)
{
    m_placedUpTo = std::min(m_placedUpTo, from);
    // Rows measured while the polish loads them are placed in the same polish.
    if (!m_polishing)
        polish();
}

ReplyRowLayout::Span ReplyRowLayout::rowsAround(qreal reach) const
{
    if (!qIsFinite(m_viewTop) || !qIsFinite(m_viewBottom))
        return {0, m_rows.size()};
    const qreal margin = (m_viewBottom - m_viewTop) * reach;
    const qreal top = m_viewTop - margin;
    const qreal bottom = m_viewBottom + margin;
    const auto indices = std::views::iota(size_t(0), m_rows.size());
    const size_t first = *std::ranges::partition_point(
        indices, [&](size_t i) { return m_y[i] + m_rows[i].height < top; });
    const size_t end = *std::ranges::partition_point(indices, [&](size_t i) { return m_y[i] <= bottom; });
    return {first, std::max(first, end)};
}

void ReplyRowLayout::updatePolish()
{
    m_polishing = true;
    placeRows();
    loadRows();
    placeRows(); // rows measured as they were loaded
    showRows();
    m_polishing = false;
}

void ReplyRowLayout::placeRows()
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
}

void ReplyRowLayout::loadRows()
{
    const Span drawn = rowsAround(drawnReach);
    const Span kept = rowsAround(loadedReach);
    int toMeasure = measuredPerFrame;
    bool unmeasuredLeft = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        bool load = drawn.contains(i) || (kept.contains(i) && row.loaded);
        if (!load && !row.measured) {
            load = row.loaded || toMeasure-- > 0;
            unmeasuredLeft = unmeasuredLeft || !load;
        }
        setLoaded(i, load);
    }
    if (unmeasuredLeft)
        m_measureMore.start();
}

void ReplyRowLayout::setLoaded(size_t index, bool loaded)
{
    Row &row = m_rows[index];
    if (row.loaded == loaded)
        return;
    // Set first: the content that goes reports a height of nothing, which is not the row's.
    row.loaded = loaded;
    if (row.item)
        row.item->setProperty("loaded", loaded);
}

void ReplyRowLayout::showRows()
{
    // Only rows that were drawn or are drawn now can change; a row that moved was placed already.
    const Span drawn = rowsAround(drawnReach);
    const auto update = [&](Span span) {
        for (size_t i = span.first; i < std::min(span.end, m_rows.size()); ++i) {
            if (QQuickItem *item = m_rows[i].item)
                item->setVisible(drawn.contains(i));
        }
    };
    update(m_drawn);
    update(drawn);
    m_drawn = drawn;
}
