// The application object and the program's run on Win32.

#include "win32_internal.h"

#include "ui/application.h"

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

int RunApplication(int, char**, Application& app) {
  // The progress bar's and tooltips' window classes live in the common controls.
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  classes.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&classes);
  app.InitInstance();
  return 0;
}
