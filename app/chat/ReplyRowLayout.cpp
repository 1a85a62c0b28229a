#include "ReplyRowLayout.h"

#include <QQmlContext>
#include <QQuickWindow>
#include <algorithm>
#include <ranges>

ReplyRowLayout::ReplyRowLayout(QQuickItem *parent)
    : QQuickItem(parent)
{
    m_measureMore.setSingleShot(true);
    connect(&m_measureMore, &QTimer::timeout, this, [this] { polish(); });
}

void ReplyRowLayout::setModel(QAbstractItemModel *model)
{
    if (model == m_model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (!parent.isValid())
                        rowsInserted(first, last);
                });
        connect(m_model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (!parent.isValid())
                        rowsRemoved(first, last);
                });
        connect(m_model, &QAbstractItemModel::dataChanged, this, &ReplyRowLayout::dataChanged);
        connect(m_model, &QAbstractItemModel::modelReset, this, &ReplyRowLayout::reset);
        connect(m_model, &QAbstractItemModel::rowsMoved, this, &ReplyRowLayout::reset);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &ReplyRowLayout::reset);
    }
    reset();
    emit modelChanged();
}

void ReplyRowLayout::setDelegate(QQmlComponent *delegate)
{
    if (delegate == m_delegate)
        return;
    m_delegate = delegate;
    reset();
    emit delegateChanged();
}

void ReplyRowLayout::setSpacing(qreal spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    rowsChanged(0);
    emit spacingChanged();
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

QQuickItem *ReplyRowLayout::itemAt(int index) const
{
    return index >= 0 && size_t(index) < m_rows.size() ? m_rows[size_t(index)].item : nullptr;
}

void ReplyRowLayout::reset()
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        releaseItem(i);
    m_roles.clear();
    const int rows = m_model ? m_model->rowCount() : 0;
    if (m_model) {
        const QHash<int, QByteArray> names = m_model->roleNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            m_roles.insert(it.value(), it.key());
    }
    m_rows.assign(size_t(rows), Row{});
    rowsChanged(0);
    emit countChanged();
}

void ReplyRowLayout::rowsInserted(int first, int last)
{
    m_rows.insert(m_rows.begin() + first, size_t(last - first + 1), Row{});
    renumberItems(size_t(last) + 1);
    rowsChanged(size_t(first));
    emit countChanged();
}

void ReplyRowLayout::rowsRemoved(int first, int last)
{
    for (int i = first; i <= last; ++i)
        releaseItem(size_t(i));
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    renumberItems(size_t(first));
    rowsChanged(size_t(first));
    emit countChanged();
}

void ReplyRowLayout::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (topLeft.parent().isValid())
        return;
    for (int i = topLeft.row(); i <= bottomRight.row() && size_t(i) < m_rows.size(); ++i) {
        Row &row = m_rows[size_t(i)];
        if (!row.item) {
            row.measured = false; // measured when it next has an item
            continue;
        }
        // The item lays out its new content and reports its height.
        const QVariantMap values = rowProperties(size_t(i), row.item);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.item->setProperty(it.key().toUtf8(), it.value());
    }
    polish();
}

void ReplyRowLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() == oldGeometry.width())
        return;
    // Rows with an item lay out again and report; the others' heights are of the old width.
    for (Row &row : m_rows)
        row.measured = row.measured && row.item;
    polish();
}

void ReplyRowLayout::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    disconnect(m_frameEnd);
    // Every polish of a frame comes before its animations are done.
    if (value.window)
        m_frameEnd = connect(value.window, &QQuickWindow::afterAnimating, this, [this] { m_newLeft = newPerFrame; });
}

void ReplyRowLayout::rowsChanged(size_t from)
{
    m_placedUpTo = std::min(m_placedUpTo, from);
    // Rows measured while the polish makes their items are placed in the same polish.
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
    updateItems();
    placeRows(); // rows measured as their items were made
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

void ReplyRowLayout::updateItems()
{
    const Span drawn = rowsAround(drawnReach);
    const Span kept = rowsAround(keptReach);
    bool unmeasuredLeft = false;
    // The rows near the view first: they take the frame's budget of new rows before those far away.
    for (size_t i = drawn.first; i < drawn.end; ++i) {
        if (m_rows[i].item)
            continue;
        if (m_rows[i].measured || m_newLeft-- > 0)
            makeItem(i);
        else
            unmeasuredLeft = true; // made in a later frame; no height until then
    }
    int farLeft = measuredPerFrame;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (drawn.contains(i) || (kept.contains(i) && row.item))
            continue;
        if (row.measured) {
            releaseItem(i);
        } else if (!row.item) {
            if (farLeft > 0 && m_newLeft > 0) {
                --farLeft;
                --m_newLeft;
                makeItem(i);
            } else {
                unmeasuredLeft = true;
            }
        }
    }
    if (unmeasuredLeft)
        m_measureMore.start();
}

QVariantMap ReplyRowLayout::rowProperties(size_t index, const QObject *item) const
{
    QVariantMap values;
    const QMetaObject *meta = item->metaObject();
    if (meta->indexOfProperty("index") >= 0)
        values.insert(QStringLiteral("index"), int(index));
    const QModelIndex modelIndex = m_model->index(int(index), 0);
    for (auto it = m_roles.cbegin(); it != m_roles.cend(); ++it) {
        if (meta->indexOfProperty(it.key().constData()) >= 0)
            values.insert(QString::fromUtf8(it.key()), m_model->data(modelIndex, it.value()));
    }
    return values;
}

void ReplyRowLayout::makeItem(size_t index)
{
    if (!m_model || !m_delegate)
        return;
    QQmlContext *context = m_delegate->creationContext() ? m_delegate->creationContext() : qmlContext(this);
    QObject *object = m_delegate->beginCreate(context);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qWarning("ReplyRowLayout: the delegate is no item: %s", qPrintable(m_delegate->errorString()));
        delete object;
        return;
    }
    m_delegate->setInitialProperties(item, rowProperties(index, item));
    item->setParentItem(this);
    item->setParent(this);
    item->setVisible(false); // drawn once a polish finds it near the view
    m_delegate->completeCreate();
    m_rows[index].item = item;
    connect(item, &QQuickItem::implicitHeightChanged, this, [this, item] { measure(item); });
    measure(item);
    m_placedUpTo = std::min(m_placedUpTo, index); // placed in this polish
}

void ReplyRowLayout::releaseItem(size_t index)
{
    Row &row = m_rows[index];
    if (!row.item)
        return;
    QQuickItem *item = std::exchange(row.item, nullptr);
    disconnect(item, nullptr, this, nullptr);
    item->setVisible(false);
    item->setParentItem(nullptr);
    item->deleteLater();
}

void ReplyRowLayout::measure(QQuickItem *item)
{
    const int index = item->property("index").toInt();
    if (index < 0 || size_t(index) >= m_rows.size() || m_rows[size_t(index)].item != item)
        return;
    Row &row = m_rows[size_t(index)];
    row.measured = true;
    if (row.height == item->implicitHeight())
        return;
    row.height = item->implicitHeight();
    rowsChanged(size_t(index));
}

void ReplyRowLayout::renumberItems(size_t from)
{
    for (size_t i = from; i < m_rows.size(); ++i) {
        if (m_rows[i].item)
            m_rows[i].item->setProperty("index", int(i));
    }
}

void ReplyRowLayout::showRows()
{
    // Only rows with an item are drawn, and of them only those near the view: a few dozen.
    const Span drawn = rowsAround(drawnReach);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (QQuickItem *item = m_rows[i].item)
            item->setVisible(drawn.contains(i));
    }
}
