#include "OpenAiModelList.h"

#include "OpenAiGet.h"
#include "OpenAiServer.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

OpenAiModelList &OpenAiModelList::instance()
{
    static OpenAiModelList *list = new OpenAiModelList; // lives until the process ends
    return *list;
}

QString OpenAiModelList::cacheKey(const QString &key)
{
    // The key itself is not copied into the cache's keys.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return OpenAiServer::baseUrl() + QLatin1Char('\n') + QString::fromLatin1(digest);
}

OpenAiModelList::State OpenAiModelList::stateFor(const QString &key) const
{
    return m_states.value(cacheKey(key));
}

void OpenAiModelList::load(const QString &key)
{
    const State state = stateFor(key);
    if (state.loading || (state.loaded && state.failure.isEmpty()))
        return;
    ask(key);
}

void OpenAiModelList::refresh(const QString &key)
{
    if (!stateFor(key).loading)
        ask(key);
}

void OpenAiModelList::ask(const QString &key)
{
    const QString entry = cacheKey(key);
    State &state = m_states[entry];
    state.loading = true;
    state.failure.clear();
    emit changed();
    OpenAiGet::get(OpenAiServer::urlOf(QStringLiteral("/v1/models")), key, this,
                   [this, entry](const OpenAiGet::Result &result) {
                       State &done = m_states[entry];
                       done.loading = false;
                       done.loaded = true;
                       const std::optional<QStringList> models =
                           result.isSuccess() ? parseModelIds(result.body) : std::nullopt;
                       if (models) {
                           done.models = *models;
                       } else if (!result.status) {
                           done.failure = result.failure;
                       } else {
                           const QString message = result.serverMessage();
                           done.failure = result.isSuccess() ? QStringLiteral("the reply is not a model list")
                                                             : QStringLiteral("HTTP status %1").arg(*result.status);
                           if (!message.isEmpty())
                               done.failure += QStringLiteral(": ") + message;
                       }
                       emit changed();
                   });
}

std::optional<QStringList> OpenAiModelList::parseModelIds(const QByteArray &body)
{
    const nlohmann::json reply = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!reply.is_object())
        return std::nullopt;
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_array())
        return std::nullopt;
    QStringList ids;
    for (const nlohmann::json &model : *data) {
        if (!model.is_object())
            continue;
        const auto id = model.find("id");
        if (id != model.end() && id->is_string() && !id->get<std::string>().empty())
            ids.append(QString::fromStdString(id->get<std::string>()));
    }
    ids.sort(Qt::CaseInsensitive);
    ids.removeDuplicates();
    return ids;
}
