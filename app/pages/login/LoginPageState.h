#pragma once

#include "network/models/BaseModel.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What the five sign-in screens share: their route parameters, the layout they use, closing
// themselves, and the common completion step of every successful sign-in. The screens' text
// fields live in QML; passwords are passed to the operations and never kept or printed here.
class LoginPageState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY paramsChanged)
    Q_PROPERTY(int routeKey MEMBER m_routeKey NOTIFY paramsChanged)
    Q_PROPERTY(QString netEmail READ netEmail NOTIFY paramsChanged)
    Q_PROPERTY(bool isFromForget READ isFromForget NOTIFY paramsChanged)
    Q_PROPERTY(bool desktopStyle READ desktopStyle CONSTANT)
    Q_PROPERTY(int sideMargin READ sideMargin CONSTANT)
public:
    // How the completion step treats a failed user information request.
    enum class Completion {
        SignIn, // password or Apple sign-in: toast and stay on the page
        Account, // registration or password reset: go home without user information
    };

    explicit LoginPageState(QObject *parent = nullptr);

    QVariantMap params() const { return m_params; }
    void setParams(const QVariantMap &params);
    int routeKey() const { return m_routeKey; }
    QString netEmail() const { return m_params.value(QStringLiteral("netEmail")).toString(); }
    bool isFromForget() const { return m_params.value(QStringLiteral("isFromForget")).toString() == QLatin1String("1"); }
    bool desktopStyle() const { return m_desktopStyle; }
    int sideMargin() const { return m_desktopStyle ? 140 : 20; }

    // Closes this screen (the back control, or its dialog closing).
    Q_INVOKABLE void close();

    // Shows a non-empty respMsg of a reply as a toast; every reply of the flow passes here first.
    static void showRespMsg(const std::optional<BaseModel> &reply);
    // Stores `userId` as user id and token, loads the user information (starting a prompt
    // synchronisation), posts the login event and goes home replacing the whole stack.
    static void complete(const QString &userId, Completion completion);

signals:
    void paramsChanged();
    // The QML view removes keyboard focus from its fields.
    void focusCleared();

protected:
    // Checks a new password and its repetition in order; a failed check shows its toast.
    bool isNewPasswordAccepted(const QString &password, const QString &passwordAgain) const;

    // Runs `call` with the loading overlay shown; `done` runs with the reply once the overlay has
    // been hidden, and only while this screen still exists.
    template<typename Model, typename Call, typename Done>
    void request(Call call, Done done);

private:
    QVariantMap m_params;
    int m_routeKey = 0;
    bool m_desktopStyle = false;
};

#include "shell/XLoading.h"

#include <QPointer>

template<typename Model, typename Call, typename Done>
void LoginPageState::request(Call call, Done done)
{
    XLoading::show();
    call([page = QPointer<LoginPageState>(this), done = std::move(done)](std::optional<Model> reply) {
        XLoading::hide();
        if (page)
            done(reply);
    });
}
