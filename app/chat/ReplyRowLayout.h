#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <vector>

// Places the rows of one message below each other and keeps only the rows near the visible part
// of the conversation drawn: the software renderer walks every drawn item's nodes each frame, and
// a long reply has thousands of rows. Each row's height is the one its content had when it was
// last laid out (reported through measure()), so the positions never depend on which rows are
// drawn. Changes are applied once a frame, in the item's polish.
//
//     ReplyRowLayout { id: rows; count: repeater.count; viewTop: ...; viewBottom: ...
//         Repeater { id: repeater; model: blocks; delegate: Item {
//             Loader { onImplicitHeightChanged: rows.measure(index, implicitHeight) }
//             Component.onCompleted: rows.attach(index, this) } } }
class ReplyRowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    // How many rows there are: rows past it are gone.
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    // The visible part of the conversation, in this item's coordinates. Without it every row is near.
    Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(qreal viewBottom READ viewBottom WRITE setViewBottom NOTIFY viewChanged)
public:
    // How far beyond the visible part rows stay drawn, in view heights: a wheel turn or a frame of
    // a fling never reaches a row that is not drawn yet.
    static constexpr qreal drawnReach = 1.0;

    explicit ReplyRowLayout(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    int count() const { return int(m_rows.size()); }
    void setCount(int count);
    qreal viewTop() const { return m_viewTop; }
    void setViewTop(qreal top);
    qreal viewBottom() const { return m_viewBottom; }
    void setViewBottom(qreal bottom);

    // The item of row `index` (created in order; a later row of the same index replaces it).
    Q_INVOKABLE void attach(int index, QQuickItem *row);
    // The height of row `index` as its content was laid out.
    Q_INVOKABLE void measure(int index, qreal height);


signals:
    void spacingChanged();
    void countChanged();
    void viewChanged();

protected:
    void updatePolish() override;

private:
    struct Row {
        QPointer<QQuickItem> item;
        qreal height = 0;
    };
    // A range of rows [first, end).
    struct Span {
        size_t first = 0;
        size_t end = 0;
    };

    // Rows from `from` on moved or changed: placed again at the next polish.
    void rowsChanged(size_t from);
    // The rows that reach into [top, bottom].
    Span rowsWithin(qreal top, qreal bottom) const;
    Span drawnRows() const;
    void showRow(size_t index, bool drawn);

    std::vector<Row> m_rows;
    std::vector<qreal> m_y; // the top of each row, valid before m_placedUpTo
    size_t m_placedUpTo = 0;
    Span m_drawn; // the rows drawn as of the last polish
    qreal m_spacing = 0;
    qreal m_viewTop = -qInf();
    qreal m_viewBottom = qInf();
};
