#include "ChatModelSettings.h"

#include "core/LoginManager.h"
#include "database/ChatOptionsStore.h"
#include "database/DatabaseError.h"
#include "database/DatabaseLog.h"
#include "network/OpenAiModelList.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"

#include <algorithm>
#include <cmath>

ChatModelSettings::ChatModelSettings(QObject *parent)
    : QObject(parent)
{
    connect(&OpenAiModelList::instance(), &OpenAiModelList::changed, this, &ChatModelSettings::listChanged);
}

QStringList ChatModelSettings::models() const
{
    return m_available ? OpenAiModelList::instance().stateFor(m_key).models : QStringList();
}

bool ChatModelSettings::loadingModels() const
{
    return m_available && OpenAiModelList::instance().stateFor(m_key).loading;
}

QString ChatModelSettings::listMessage() const
{
    if (!m_available)
        return {};
    const OpenAiModelList::State state = OpenAiModelList::instance().stateFor(m_key);
    NorvoLocalManager &texts = NorvoLocalManager::of();
    if (state.loading)
        return texts.chatModelLoading();
    if (!state.failure.isEmpty())
        return texts.chatModelListError().arg(state.failure);
    if (state.loaded && state.models.isEmpty())
        return texts.chatModelListEmpty();
    return {};
}

QString ChatModelSettings::temperatureText() const
{
    return temperatureOn() ? QString::number(*m_draft.temperature, 'f', 1) : NorvoLocalManager::of().chatTemperatureOff();
}

DirectChatOptions ChatModelSettings::savedOptions() const
{
    try {
        return ChatOptionsStore().optionsOf(m_chatId);
    } catch (const DatabaseError &error) {
        qCWarning(norvoDb) << "chat options not read:" << error.message();
        return {};
    }
}

bool ChatModelSettings::save()
{
    if (!m_available)
        return true;
    DirectChatOptions options = m_draft;
    options.model = m_draft.model.trimmed().isEmpty() ? defaultModel() : m_draft.model.trimmed();
    try {
        ChatOptionsStore().save(m_chatId, options);
        return true;
    } catch (const DatabaseError &error) {
        qCWarning(norvoDb) << "chat options not stored:" << error.message();
        ToastUtil::show(NorvoLocalManager::of().chatModelSaveError());
        return false;
    }
}

void ChatModelSettings::load()
{
    m_key = LoginManager::instance().getUsedChatGptKey();
    m_available = !m_key.isEmpty();
    m_draft = savedOptions();
    if (m_draft.temperature)
        m_lastTemperature = *m_draft.temperature;
    emit changed();
    emit listChanged();
    if (m_available)
        OpenAiModelList::instance().load(m_key);
}

void ChatModelSettings::refreshModels()
{
    if (m_available)
        OpenAiModelList::instance().refresh(m_key);
}

void ChatModelSettings::setModel(const QString &name)
{
    // Kept as typed, so the field never changes under the user's fingers; save() tidies it.
    if (name == m_draft.model)
        return;
    m_draft.model = name;
    emit changed();
}

void ChatModelSettings::setTemperatureOn(bool on)
{
    if (on == temperatureOn())
        return;
    m_draft.temperature = on ? std::optional<double>(m_lastTemperature) : std::nullopt;
    emit changed();
}

void ChatModelSettings::setTemperature(double value)
{
    const double rounded = std::round(value / temperatureStep) * temperatureStep;
    const double bounded = std::clamp(rounded, DirectChatOptions::minTemperature, DirectChatOptions::maxTemperature);
    // One decimal exactly as written, so the request carries 0.7 and not 0.7000000000000001.
    m_lastTemperature = QString::number(bounded, 'f', 1).toDouble();
    if (temperatureOn())
        m_draft.temperature = m_lastTemperature;
    emit changed();
}
