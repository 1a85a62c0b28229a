#include "RowMenuTarget.h"

#include <QAbstractItemModel>

RowMenuTarget::RowMenuTarget(const QAbstractItemModel &rows, int idRole, QObject *parent)
    : QObject(parent), m_rows(rows), m_idRole(idRole)
{
    connect(&rows, &QAbstractItemModel::modelReset, this, &RowMenuTarget::listChanged);
    connect(&rows, &QAbstractItemModel::rowsRemoved, this, &RowMenuTarget::listChanged);
}

void RowMenuTarget::openOn(int row)
{
    if (row < 0 || row >= m_rows.rowCount())
        return;
    m_id = m_rows.index(row, 0).data(m_idRole);
    m_open = true;
    emit openRequested();
}

void RowMenuTarget::forget()
{
    m_open = false;
    m_id.clear();
}

int RowMenuTarget::currentRow() const
{
    if (!m_open)
        return -1;
    for (int row = 0; row < m_rows.rowCount(); ++row) {
        if (m_rows.index(row, 0).data(m_idRole) == m_id)
            return row;
    }
    return -1;
}

void RowMenuTarget::listChanged()
{
    if (m_open && currentRow() < 0) {
        forget();
        emit closeRequested();
    }
}
