#include "keyward/startup/app_messenger.h"

// Placeholder until the component system and Postwick2 exist: nothing is created.
struct AppMessenger::Impl
{
};

AppMessenger::AppMessenger(QObject *parent)
    : QObject(parent)
{}

AppMessenger::~AppMessenger() = default;

bool AppMessenger::created() const
{
    return d != nullptr;
}

void AppMessenger::listen(const QString &) {}

void AppMessenger::send(const QString &, const QString &) {}
