#pragma once

#include "network/models/PromptInfo.h"

#include <QAbstractListModel>
#include <QList>

// The rows of one prompt list (the own prompts or the community prompts), in the order given.
class PromptRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        PromptIdRole = Qt::UserRole + 1,
        TitleRole, // broken for cutting at any character
        DescRole, // broken for cutting at any character
        InstalledRole, // community prompts: isUsed is "1"
    };
    Q_ENUM(Role)

    explicit PromptRows(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setPrompts(const QList<PromptInfo> &prompts);
    const QList<PromptInfo> &prompts() const { return m_prompts; }
    // The row of the first prompt with this id, or -1.
    int rowOf(const QString &promptId) const;
    void removeAt(int row);
    void setInstalled(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<PromptInfo> m_prompts;
};
