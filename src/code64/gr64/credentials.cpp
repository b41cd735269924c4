// Job credentials: the encoded forms the job-code library gives for the job's user code, names and passwords.
#include "job_settings.h"

namespace hlcs::gr {

void EncodeJobCredentials(core::SettingsSession*, HANDLE, DWORD) {
  // TODO: the credentials are encoded through the job-code library with the job-credentials work.
}

}  // namespace hlcs::gr
