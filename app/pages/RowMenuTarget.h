#pragma once

#include <QObject>
#include <QVariant>

class QAbstractItemModel;

// What a row's context menu acts on: the id of the row it was opened on (a chat, a prompt), not
// the row's index, which a refresh between the right click and the choice can give to another
// entry. When a change of the list leaves no row with that id, the menu is asked to close.
class RowMenuTarget : public QObject {
    Q_OBJECT
public:
    // `idRole`: the role of `rows` that identifies an entry.
    RowMenuTarget(const QAbstractItemModel &rows, int idRole, QObject *parent = nullptr);

    // The menu opens on `row` (ignored outside the list).
    void openOn(int row);
    // The menu has closed.
    void forget();
    // The row that now holds the entry the menu was opened on; -1 when the menu is closed or the
    // entry has gone.
    int currentRow() const;

signals:
    // The view shows the menu, or closes it.
    void openRequested();
    void closeRequested();

private:
    void listChanged();

    const QAbstractItemModel &m_rows;
    int m_idRole;
    bool m_open = false;
    QVariant m_id;
};
