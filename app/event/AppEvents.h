#pragma once

#include "BaseEventModel.h"

#include <QVariantMap>
#include <optional>

// The seven events that screens exchange through the event bus. Small value types, kept together
// because none of them has behaviour of its own.

// true: a user has just signed in; false: the user has just signed out or deleted the account.
class LoginEvent : public BaseEventModel {
public:
    explicit LoginEvent(bool loginStatus) : loginStatus(loginStatus) {}
    bool loginStatus;
};

// The theme to switch to.
class ThemeEvent : public BaseEventModel {
public:
    explicit ThemeEvent(bool isDark) : isDark(isDark) {}
    bool isDark;
};

// The route parameters of the chat to show in the desktop pane (values are strings or null);
// none closes the pane.
class ChatListEvent : public BaseEventModel {
public:
    explicit ChatListEvent(std::optional<QVariantMap> args = std::nullopt) : args(std::move(args)) {}
    std::optional<QVariantMap> args;
};

// The home tab that was just selected: 0 chats, 1 prompts, 2 personal page.
class TabBarSelectEvent : public BaseEventModel {
public:
    explicit TabBarSelectEvent(int currentIndex) : currentIndex(currentIndex) {}
    int currentIndex;
};

// A request to show the prompts tab (always posted with 1).
class TabBarCheckEvent : public BaseEventModel {
public:
    explicit TabBarCheckEvent(int selectIndex) : selectIndex(selectIndex) {}
    int selectIndex;
};

// A request to show the community tab of the prompts screen (always posted with 1).
class PromptsCheckEvent : public BaseEventModel {
public:
    explicit PromptsCheckEvent(int selectIndex) : selectIndex(selectIndex) {}
    int selectIndex;
};

// A verification code has been sent (always posted with true).
class TimeStartEvent : public BaseEventModel {
public:
    explicit TimeStartEvent(bool startTime) : startTime(startTime) {}
    bool startTime;
};
