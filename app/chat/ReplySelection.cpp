#include "ReplySelection.h"

#include "MarkdownBlockModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

namespace {

int textLength(QQuickItem *edit)
{
    return edit->property("length").toInt();
}

int positionAt(QQuickItem *edit, QPointF local)
{
    int position = 0;
    QMetaObject::invokeMethod(edit, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, local.x()),
                              Q_ARG(qreal, local.y()));
    return position;
}

bool isLinkAt(QQuickItem *edit, QPointF local)
{
    QString link;
    QMetaObject::invokeMethod(edit, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, local.x()),
                              Q_ARG(qreal, local.y()));
    return !link.isEmpty();
}

void select(QQuickItem *edit, int from, int to)
{
    if (from == to)
        QMetaObject::invokeMethod(edit, "deselect");
    else
        QMetaObject::invokeMethod(edit, "select", Q_ARG(int, from), Q_ARG(int, to));
}

bool isShown(QQuickItem *item)
{
    return item->isVisible() && item->opacity() > 0 && item->width() > 0 && item->height() > 0;
}

void collectEdits(QQuickItem *item, QList<QQuickItem *> *found)
{
    if (!isShown(item))
        return;
    if (item->inherits("QQuickTextEdit")) {
        found->append(item);
        return;
    }
    for (QQuickItem *child : item->childItems())
        collectEdits(child, found);
}

} // namespace

ReplySelection::ReplySelection(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(ItemIsFocusScope, false);
}

void ReplySelection::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    m_target = target;
    emit targetChanged();
}

void ReplySelection::setRows(MarkdownBlockModel *rows)
{
    if (rows == m_rows)
        return;
    m_rows = rows;
    emit rowsChanged();
}

QList<QQuickItem *> ReplySelection::edits() const
{
    QList<QQuickItem *> found;
    if (m_target)
        collectEdits(m_target, &found);
    // Blocks stack downwards; a table's cells or a quote's blocks sit inside their own items.
    std::stable_sort(found.begin(), found.end(), [this](QQuickItem *a, QQuickItem *b) {
        return a->mapToItem(this, QPointF()).y() < b->mapToItem(this, QPointF()).y();
    });
    return found;
}

std::optional<ReplySelection::Place> ReplySelection::placeAt(const QList<QQuickItem *> &blocks, QPointF point) const
{
    for (int i = 0; i < blocks.size(); ++i) {
        const QPointF local = mapToItem(blocks[i], point);
        if (blocks[i]->contains(local))
            return Place{i, positionAt(blocks[i], local)};
    }
    return std::nullopt;
}

ReplySelection::Place ReplySelection::nearestPlace(const QList<QQuickItem *> &blocks, QPointF point) const
{
    for (int i = 0; i < blocks.size(); ++i) {
        const QPointF local = mapToItem(blocks[i], point);
        if (local.y() < 0)
            return {i, 0}; // above this block: its start
        if (local.y() < blocks[i]->height())
            return {i, positionAt(blocks[i], local)};
    }
    const int last = int(blocks.size()) - 1;
    return {last, textLength(blocks[last])};
}

void ReplySelection::selectBetween(const QList<QQuickItem *> &blocks, Place from, Place to)
{
    if (to < from)
        std::swap(from, to);
    for (int i = 0; i < blocks.size(); ++i) {
        const int start = i == from.block ? from.position : 0;
        const int end = i == to.block ? to.position : textLength(blocks[i]);
        const bool inside = i >= from.block && i <= to.block;
        select(blocks[i], inside ? start : 0, inside ? end : 0);
    }
    m_allSelected = false;
    emit selectionChanged();
}

void ReplySelection::clearSelection()
{
    for (QQuickItem *edit : edits())
        select(edit, 0, 0);
    m_allSelected = false;
    emit selectionChanged();
}

void ReplySelection::mousePressEvent(QMouseEvent *event)
{
    const QList<QQuickItem *> blocks = edits();
    const std::optional<Place> place = placeAt(blocks, event->position());
    if (!place || isLinkAt(blocks[place->block], mapToItem(blocks[place->block], event->position()))) {
        event->ignore();
        return;
    }
    forceActiveFocus(Qt::MouseFocusReason);
    // The conversation would take a vertical drag over as a scroll.
    setKeepMouseGrab(true);
    m_anchor = place;
    selectBetween(blocks, *place, *place);
    event->accept();
}

void ReplySelection::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_anchor)
        return;
    const QList<QQuickItem *> blocks = edits();
    if (m_anchor->block >= blocks.size())
        return; // the message was cut anew under the pointer
    selectBetween(blocks, *m_anchor, nearestPlace(blocks, event->position()));
}

void ReplySelection::mouseReleaseEvent(QMouseEvent *)
{
    setKeepMouseGrab(false);
    m_anchor.reset();
}

void ReplySelection::mouseUngrabEvent()
{
    setKeepMouseGrab(false);
    m_anchor.reset();
}

void ReplySelection::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QList<QQuickItem *> blocks = edits();
    const std::optional<Place> place = placeAt(blocks, event->position());
    if (!place) {
        event->ignore();
        return;
    }
    clearSelection();
    QQuickItem *edit = blocks[place->block];
    edit->setProperty("cursorPosition", place->position);
    QMetaObject::invokeMethod(edit, "selectWord");
    emit selectionChanged();
}

void ReplySelection::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else
        event->ignore();
}

void ReplySelection::focusOutEvent(QFocusEvent *event)
{
    // One selection on screen at a time: another message or the input takes it over.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        clearSelection();
    QQuickItem::focusOutEvent(event);
}

void ReplySelection::selectAll()
{
    const QList<QQuickItem *> blocks = edits();
    if (blocks.isEmpty())
        return;
    forceActiveFocus(Qt::OtherFocusReason);
    const int last = int(blocks.size()) - 1;
    selectBetween(blocks, {0, 0}, {last, textLength(blocks[last])});
    m_allSelected = true;
    emit selectionChanged();
}

QString ReplySelection::selectedText() const
{
    if (m_allSelected && m_rows)
        return m_rows->plainText();
    QStringList parts;
    for (QQuickItem *edit : edits()) {
        QString part = edit->property("selectedText").toString();
        // The edits mark their paragraph and line breaks with Unicode separators.
        part.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral("\n\n"));
}

void ReplySelection::copy() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}
