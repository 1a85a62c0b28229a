#pragma once

// The common base of everything posted on the application's event bus. It has no fields; the
// concrete events carry what their listeners read.
class BaseEventModel {
public:
    virtual ~BaseEventModel() = default;

protected:
    BaseEventModel() = default;
    BaseEventModel(const BaseEventModel &) = default;
    BaseEventModel &operator=(const BaseEventModel &) = default;
};
