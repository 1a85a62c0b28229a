#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>

class QNetworkReply;

// Hands the body of a streamed reply on a portion per turn of the event loop. A server faster than
// the app leaves more than the reply's read buffer waiting (1.5 MB at once was seen after a long
// frame), and taking it all in one turn (parsing the records, growing the reply on screen) held
// the window for a tenth of a second; a portion at a time, the window draws between portions. What
// is not taken yet stays in the reply's buffer, which keeps the server from sending more meanwhile.
//
//     auto *body = new BodyPortions(reply, [](const QByteArray &bytes) { ... });
//     connect(reply, &QNetworkReply::readyRead, body, &BodyPortions::takeNext);
//     connect(reply, &QNetworkReply::finished, ... body->takeRest([] { /* all of it taken */ }) ...);
class BodyPortions : public QObject {
    Q_OBJECT
public:
    using Take = std::function<void(const QByteArray &)>;
    static constexpr qint64 perTurn = 64 * 1024;

    // Belongs to `reply`.
    BodyPortions(QNetworkReply *reply, Take take);

    // Takes a portion of what arrived now; what is left is taken at later turns.
    void takeNext();
    // The reply has finished: what is left is taken a portion a turn, then `end` is called once.
    void takeRest(std::function<void()> end);

private:
    void takeLater();

    QNetworkReply *m_reply;
    Take m_take;
    std::function<void()> m_end;
    bool m_takingLater = false;
};
