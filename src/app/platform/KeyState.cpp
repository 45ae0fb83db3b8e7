// KeyState.cpp - the key table behind AsyncKeyState and the event filter that fills it.
#include "app/KeyState.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

#include <array>

#include "app/ControlRoles.h"

namespace Form1 {

namespace {

// X keysyms and evdev keycodes of the two Shift keys.
constexpr quint32 XK_Shift_L = 0xffe1;
constexpr quint32 XK_Shift_R = 0xffe2;
constexpr quint32 KeycodeShiftL = 50;
constexpr quint32 KeycodeShiftR = 62;

struct KeyRecord {
  bool down = false;
  bool pressedSinceQuery = false;
};

std::array<KeyRecord, 256> Keys;

bool Tracked(int vk) { return vk > 0 && vk < static_cast<int>(Keys.size()); }

int ShiftSide(quint32 nativeVirtualKey, quint32 nativeScanCode) {
  if (nativeVirtualKey == XK_Shift_R) return VK_RSHIFT;
  if (nativeVirtualKey == XK_Shift_L) return VK_LSHIFT;
  if (nativeScanCode == KeycodeShiftR) return VK_RSHIFT;
  // Left, or a side that cannot be told (synthetic events): never the fast key.
  return VK_LSHIFT;
}

class KeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        // The filter sees a key event once per widget it propagates to; the
        // record is idempotent, so that does no harm.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat()) break;
        const int vk = VirtualKeyFor(key->key(), key->modifiers(), key->nativeVirtualKey(), key->nativeScanCode());
        if (event->type() == QEvent::KeyPress) {
          KeyPressed(vk);
        } else {
          KeyReleased(vk);
        }
        break;
      }
      case QEvent::ApplicationDeactivate: ReleaseAllKeys(); break;
      case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive) {
          ReleaseAllKeys();
        }
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);  // never swallow: a focused control still gets it
  }
};

}  // namespace

int VirtualKeyFor(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeVirtualKey, quint32 nativeScanCode) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  switch (qtKey) {
    case Qt::Key_Up: return keypad ? VK_NUMPAD8 : VK_UP;
    case Qt::Key_Down: return keypad ? VK_NUMPAD2 : VK_DOWN;
    case Qt::Key_Left: return keypad ? VK_NUMPAD4 : VK_LEFT;
    case Qt::Key_Right: return keypad ? VK_NUMPAD6 : VK_RIGHT;
    case Qt::Key_8: return keypad ? VK_NUMPAD8 : 0;
    case Qt::Key_2: return keypad ? VK_NUMPAD2 : 0;
    case Qt::Key_4: return keypad ? VK_NUMPAD4 : 0;
    case Qt::Key_6: return keypad ? VK_NUMPAD6 : 0;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return ShiftSide(nativeVirtualKey, nativeScanCode);
    default: return 0;
  }
}

void KeyPressed(int vk) {
  if (!Tracked(vk)) return;
  Keys[vk].down = true;
  Keys[vk].pressedSinceQuery = true;
}

void KeyReleased(int vk) {
  if (!Tracked(vk)) return;
  Keys[vk].down = false;
}

void ReleaseAllKeys() {
  for (KeyRecord& key : Keys) key.down = false;
}

void ForgetAllKeys() { Keys.fill(KeyRecord{}); }

std::int16_t AsyncKeyState(int vk) {
  if (!Tracked(vk)) return 0;
  KeyRecord& key = Keys[vk];
  std::int16_t state = 0;
  if (key.down) state |= KeyDownNow;
  if (key.pressedSinceQuery) state |= KeyPressedSinceQuery;
  key.pressedSinceQuery = false;
  return state;
}

void InstallKeyFilter() {
  static QPointer<KeyFilter> filter;  // goes null with its application
  if (filter) return;
  filter = new KeyFilter(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace Form1
