#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <vector>

// Places the rows of one message below each other and keeps only the rows near the visible part
// of the conversation drawn and loaded: the software renderer walks every drawn item's nodes each
// frame, and every loaded row holds a laid-out document; a long reply has thousands of rows. Each
// row keeps the height its content had when it was last laid out (reported through measure()), also
// while it is not loaded, so positions never depend on which rows are loaded, and loading a row
// again moves nothing above or below it.
//
// A row is an item made for it (a Repeater's delegate) with a `loaded` property that its content
// follows; the layout sets the row's y, its height, whether it is drawn (`visible`) and whether it
// is loaded. A row whose height is not known (a new row, one whose text changed, or one laid out at
// another width) is loaded until it has been measured: new rows come at the end of a streaming reply,
// in view, so they are measured when they arrive; after a width change the rows far away are
// measured again a few a frame (hidden). All of it is applied once a frame, in the item's polish.
//
//     ReplyRowLayout { id: rows; count: repeater.count; viewTop: ...; viewBottom: ...
//         Repeater { id: repeater; model: blocks; delegate: Item { id: row; property bool loaded: true
//             Loader { active: row.loaded; onImplicitHeightChanged: rows.measure(index, implicitHeight) }
//             Component.onCompleted: rows.attach(index, row) } } }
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
    // Rows within this many view heights stay loaded once they are (the gap to drawnReach keeps a
    // row near the edge from being loaded and let go again frame after frame).
    static constexpr qreal loadedReach = 2.0;
    // Rows of unknown height out of reach that are loaded per frame to be measured.
    static constexpr int measuredPerFrame = 4;

    explicit ReplyRowLayout(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    int count() const { return int(m_rows.size()); }
    void setCount(int count);
    qreal viewTop() const { return m_viewTop; }
    void setViewTop(qreal top);
    qreal viewBottom() const { return m_viewBottom; }
    void setViewBottom(qreal bottom);

    // The item made for row `index` (it replaces one made before).
    Q_INVOKABLE void attach(int index, QQuickItem *row);
    // The height of row `index` as its content was laid out.
    Q_INVOKABLE void measure(int index, qreal height);
    // Row `index` shows other content now: its height is measured again.
    Q_INVOKABLE void contentChanged(int index);

signals:
    void spacingChanged();
    void countChanged();
    void viewChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Row {
        QPointer<QQuickItem> item;
        qreal height = 0;
        bool measured = false; // its height is the one of its content at this width
        bool loaded = true; // what the row item's `loaded` says
    };
    // A range of rows [first, end).
    struct Span {
        size_t first = 0;
        size_t end = 0;
        bool contains(size_t index) const { return index >= first && index < end; }
    };

    // Rows from `from` on moved or changed: placed again at the next polish.
    void rowsChanged(size_t from);
    void placeRows();
    // Loads the rows near the view and those to be measured, and lets go of those far away.
    void loadRows();
    void setLoaded(size_t index, bool loaded);
    void showRows();
    // The rows that reach into the visible part, widened by `reach` view heights on each side.
    Span rowsAround(qreal reach) const;

    std::vector<Row> m_rows;
    std::vector<qreal> m_y; // the top of each row, valid before m_placedUpTo
    size_t m_placedUpTo = 0;
    Span m_drawn; // the rows drawn as of the last polish
    qreal m_spacing = 0;
    qreal m_viewTop = -qInf();
    qreal m_viewBottom = qInf();
    QTimer m_measureMore; // the next frame's rows to measure
    bool m_polishing = false;
};
