#include "BodyPortions.h"

#include <QNetworkReply>
#include <QTimer>

BodyPortions::BodyPortions(QNetworkReply *reply, Take take)
    : QObject(reply)
    , m_reply(reply)
    , m_take(std::move(take))
{
}

void BodyPortions::takeNext()
{
    if (m_reply->bytesAvailable() > 0)
        m_take(m_reply->read(perTurn));
    if (m_reply->bytesAvailable() > 0)
        takeLater();
    else if (m_end)
        std::exchange(m_end, nullptr)();
}

void BodyPortions::takeRest(std::function<void()> end)
{
    m_end = std::move(end);
    takeNext();
}

void BodyPortions::takeLater()
{
    if (m_takingLater)
        return;
    m_takingLater = true;
    QTimer::singleShot(0, this, [this] {
        m_takingLater = false;
        takeNext();
    });
}
