#pragma once

// Initialises COM for the calling thread as a single-threaded apartment for the lifetime of the
// object, and uninitialises it again when the object goes.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    bool isInitialised() const { return m_initialised; }

private:
    bool m_initialised = false;
};
