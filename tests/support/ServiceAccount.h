#pragma once

#include "AwaitReply.h"
#include "DevServiceProcess.h"
#include "network/Api.h"

// Opens a new account with the development service the way the sign-up screens do: the address
// check, the mailed code, the registration. Returns the new user's id, "" when a step failed.
inline QString registerAccount(DevServiceProcess &service, const QString &email, const QString &password,
                               const QString &name)
{
    const auto checked = await<BaseModel>([&](auto done) { Api::checkEmail(email, done); });
    if (!checked || checked->respCode != "2") // "2": an address without an account
        return {};
    const QString code = service.waitForCode(email);
    const auto accepted = await<BaseModel>([&](auto done) { Api::checkEmailCode(email, code, done); });
    if (!accepted || accepted->respCode != "1")
        return {};
    const auto registered = await<BaseModel>([&](auto done) { Api::register_(email, password, name, done); });
    return registered && registered->respCode == "1" ? registered->userId : QString();
}
