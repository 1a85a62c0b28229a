#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MarkdownBlockModel;

// One selection across the text blocks of a message (each block is a text edit of its own): a
// press on text starts it, a drag carries it into the blocks before and after, a double click
// selects a word, Ctrl+A selects the whole message and Ctrl+C copies what is selected. Lies over
// `target`; dragging on text selects and never scrolls the conversation. A press on a link, or on
// anything that is not text (a copy button), goes on to what lies below.
//
// Only the blocks that are drawn take part (a long message draws the rows near the view); once all
// is selected, the selected text is the whole message's, taken from its rows.
//
//     Column { id: blocks; TextEdit { persistentSelection: true } ... }
//     ReplySelection { anchors.fill: blocks; target: blocks; rows: blockModel }
class ReplySelection : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    // The message's rows, also those not drawn: what a selection of all of it copies.
    Q_PROPERTY(MarkdownBlockModel *rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
public:
    explicit ReplySelection(QQuickItem *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    MarkdownBlockModel *rows() const { return m_rows; }
    void setRows(MarkdownBlockModel *rows);
    // The selected text of every block, block after block, separated by blank lines.
    QString selectedText() const;

    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void copy() const;

signals:
    void targetChanged();
    void rowsChanged();
    void selectionChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // A place in the text: the block (its index among edits()) and the position in it.
    struct Place {
        int block = 0;
        int position = 0;
        auto operator<=>(const Place &) const = default;
    };

    // The text edits under the target that are shown, top to bottom.
    QList<QQuickItem *> edits() const;
    // The place of the text under `point` (in this item's coordinates); none when no text is there.
    std::optional<Place> placeAt(const QList<QQuickItem *> &blocks, QPointF point) const;
    // The place nearest to `point`, for a drag that left the text: the start of the next block
    // below, or the end of the last one.
    Place nearestPlace(const QList<QQuickItem *> &blocks, QPointF point) const;
    void selectBetween(const QList<QQuickItem *> &blocks, Place from, Place to);
    void clearSelection();

    QPointer<QQuickItem> m_target;
    QPointer<MarkdownBlockModel> m_rows;
    bool m_allSelected = false;
    std::optional<Place> m_anchor; // where the press that selects began
};
