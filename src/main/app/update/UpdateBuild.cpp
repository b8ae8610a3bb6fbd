#include "app/update/UpdateBuild.h"

namespace marvokel::update::build {

const std::string_view kAppVersion = MARVOKEL_APP_VERSION;
const std::string_view kReleaseApiBase = MARVOKEL_RELEASE_API_BASE;
const std::string_view kReleasePublicKey = MARVOKEL_RELEASE_PUBLIC_KEY;

}  // namespace marvokel::update::build
