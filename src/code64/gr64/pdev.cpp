// The device block: its check and its release.
#include "pdev.h"

#include "session/session_open.h"
#include "win/kernel.h"

namespace hlcs::gr {

bool IsValidPdev(const GraphicsPdev* dev) { return dev && dev->magic == kPdevMagic && dev->magicEnd == kPdevMagic; }

GraphicsPdev* CheckedPdev(DHPDEV dhpdev) {
  auto* dev = reinterpret_cast<GraphicsPdev*>(dhpdev);
  if (IsValidPdev(dev)) return dev;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

GraphicsPdev* CheckedPdev(SURFOBJ* so) { return CheckedPdev(so ? so->dhpdev : nullptr); }

void FreePdev(GraphicsPdev* dev) {
  if (!dev) return;
  PoolLink* pool = dev->pool;
  PoolFree(pool, dev->devmode);
  dev->devmode = nullptr;
  dev->module = nullptr;
  // A session with the job's own texts, credentials or copy count in it ends here: parked, it would hand them to the
  // next device opened on the same printer handle.
  if (dev->session && dev->ownJobSettings) core::DestroySettingsSession(dev->session, core::CloseMode::Free);
  else if (dev->session) core::CloseSettingsSession(dev->session);
  dev->session = nullptr;
  DestroyPdevPool(pool);  // the block itself goes with it
}

}  // namespace hlcs::gr
