# Debian packages the build needs, sourced by the other scripts.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev)
# The dialogs' font is a Song (Ming) face; this one renders the CJK texts and
# the full-width punctuation of the messages.
RUN_PACKAGES=(fonts-arphic-uming)
# The Windows program's desktop tests (ctest --preset windows): Wine on a
# virtual X display with a window manager, driven through X.
WINDOWS_DESKTOP_PACKAGES=(wine64 xvfb xauth openbox xdotool x11-utils)
