#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <vector>

// Places the rows of one message (a model's rows, each an item made from `delegate`) below each
// other, and makes items only for the rows near the visible part of the conversation: a long reply
// has thousands of rows, and every item costs memory and, while drawn, the software renderer's walk
// over its nodes each frame. Each row keeps the height its item had when it was last laid out, also
// while it has no item, so positions never depend on which rows have one, and making a row's item
// again moves nothing above or below it; the rows' positions are the sums of those heights.
//
// A row whose height is not known (a new row, one whose text changed while it had no item, or one
// laid out at another width) gets an item until it has been measured: new rows come at the end of a
// streaming reply, in view, so they are measured when they arrive; after a width change the rows far
// away are measured again a few a frame (hidden). All of it is applied once a frame, in the item's
// polish. Making a row's item lays its text out, the bulk of a frame's work: a frame makes the items
// of at most newPerFrame rows of unknown height (those near the view first); the others keep no
// height until a later frame makes theirs, so a reply that gets many rows at once shows them over a
// few frames, at its end, instead of holding one frame until all are laid out.
//
// The delegate declares `index`; its properties named as the model's roles are set from them
// (required ones included) and kept up to date while the item lives.
//
//     ReplyRowLayout { model: blocks; viewTop: ...; viewBottom: ...
//         delegate: Item { required property int index; required property string blockText; ... } }
class ReplyRowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    // Makes the item of a row; owned by the layout.
    Q_PROPERTY(QQmlComponent *delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    // How many rows there are, with an item or not.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The visible part of the conversation, in this item's coordinates. Without it every row is near.
    Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(qreal viewBottom READ viewBottom WRITE setViewBottom NOTIFY viewChanged)
public:
    // How far beyond the visible part rows are drawn, in view heights: a wheel turn or a frame of
    // a fling never reaches a row that is not drawn yet.
    static constexpr qreal drawnReach = 1.0;
    // Rows within this many view heights keep their item once they have one (the gap to drawnReach
    // keeps a row near the edge from being made and let go again frame after frame).
    static constexpr qreal keptReach = 2.0;
    // Rows of unknown height out of reach that get an item per frame to be measured.
    static constexpr int measuredPerFrame = 4;
    // Rows of unknown height, near the view or not, that get an item per frame.
    static constexpr int newPerFrame = 12;

    explicit ReplyRowLayout(QQuickItem *parent = nullptr);

    QAbstractItemModel *model() const { return m_model; }
    void setModel(QAbstractItemModel *model);
    QQmlComponent *delegate() const { return m_delegate; }
    void setDelegate(QQmlComponent *delegate);
    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    int count() const { return int(m_rows.size()); }
    qreal viewTop() const { return m_viewTop; }
    void setViewTop(qreal top);
    qreal viewBottom() const { return m_viewBottom; }
    void setViewBottom(qreal bottom);

    // The item of row `index`, or null while it has none.
    Q_INVOKABLE QQuickItem *itemAt(int index) const;

signals:
    void modelChanged();
    void delegateChanged();
    void spacingChanged();
    void countChanged();
    void viewChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    struct Row {
        QQuickItem *item = nullptr; // owned
        qreal height = 0;
        bool measured = false; // its height is the one of its content at this width
    };
    // A range of rows [first, end).
    struct Span {
        size_t first = 0;
        size_t end = 0;
        bool contains(size_t index) const { return index >= first && index < end; }
    };

    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    // Every row anew: the model was reset or reordered.
    void reset();
    // Rows from `from` on moved or changed: placed again at the next polish.
    void rowsChanged(size_t from);
    void placeRows();
    // Makes the items of the rows near the view and of those to be measured, and lets go of those
    // far away.
    void updateItems();
    void makeItem(size_t index);
    void releaseItem(size_t index);
    // The model's values for the delegate's required properties of row `index`.
    QVariantMap rowProperties(size_t index, const QObject *item) const;
    void measure(QQuickItem *item);
    // Row indices changed from `from` on: each item learns its own.
    void renumberItems(size_t from);
    void showRows();
    // The rows that reach into the visible part, widened by `reach` view heights on each side.
    Span rowsAround(qreal reach) const;

    QPointer<QAbstractItemModel> m_model;
    QPointer<QQmlComponent> m_delegate;
    QHash<QByteArray, int> m_roles; // the model's roles by name
    std::vector<Row> m_rows;
    std::vector<qreal> m_y; // the top of each row, valid before m_placedUpTo
    size_t m_placedUpTo = 0;
    qreal m_spacing = 0;
    qreal m_viewTop = -qInf();
    qreal m_viewBottom = qInf();
    QTimer m_measureMore; // the next frame's rows to measure
    bool m_polishing = false;
    // What is left of this frame's budget of rows of unknown height. A frame can polish the layout
    // more than once (the conversation moves as the reply grows, and with it the visible part): the
    // budget is the frame's, given anew once the window has polished its items.
    int m_newLeft = newPerFrame;
    QMetaObject::Connection m_frameEnd;
};
