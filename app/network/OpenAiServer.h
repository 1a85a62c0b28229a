#pragma once

#include <QString>

// The OpenAI-compatible server that own-key chats and the key check talk to: the build setting's
// address, or the one the user chose on the settings page (kept in the preferences store, so a
// sign-out, which empties that store, returns to the build setting and no later account's key
// goes to an address someone else chose).
namespace OpenAiServer {

inline constexpr char preferenceKey[] = "openai_base_url";

// The build setting (NORVO_OPENAI_URL overrides it).
QString defaultBaseUrl();
// The chosen address, else the default.
QString baseUrl();
bool isDefault();
// Keeps `address` as the chosen one; the default address (or "") forgets the choice.
void choose(const QString &address);

// What an address typed by the user is.
struct AddressCheck {
    enum class Kind {
        notHttp,   // not an http or https address with a host: refused
        encrypted, // https
        loopback,  // plain http to this machine
        plainHttp, // plain http to another host: the key would travel unencrypted
    };
    Kind kind = Kind::notHttp;
    // The address as it is kept: trimmed, without trailing slashes or a trailing "/v1" (the paths
    // added to it begin with /v1).
    QString address;
    bool isUsable() const { return kind != Kind::notHttp; }
    bool needsConfirmation() const { return kind == Kind::plainHttp; }
};
AddressCheck checkAddress(const QString &text);

// The address of a path on the server in use ("/v1/models").
QString urlOf(const QString &path);

} // namespace OpenAiServer
