// SPDX-License-Identifier: GPL-3.0-or-later
// The application object's bookkeeping, the same on every platform; each
// backend adds RunApplication.

#include "ui/application.h"

namespace morvane {

namespace {
Application* g_current = nullptr;
}

Application::Application() : previous(g_current) { g_current = this; }

Application::~Application() {
  if (g_current == this) g_current = previous;
}

bool Application::InitInstance() { return false; }

void Application::SetMainWindow(Dialog* dialog) { mainWindow = dialog; }
void Application::SetActiveMainWindow(Dialog* dialog) { activeMainWindow = dialog; }
Dialog* Application::MainWindow() const { return activeMainWindow != nullptr ? activeMainWindow : mainWindow; }
Dialog* Application::ActiveMainWindow() const { return activeMainWindow; }
Application* Application::Current() { return g_current; }

}  // namespace morvane
