#pragma once

namespace platform {

// While TZ is unset, the C library looks at /etc/localtime again for every local-time
// conversion: a file system call for each date or time a query reads. Naming the zone file once
// (when TZ is unset) keeps the zone loaded; the local time is the same.
void pinLocalTimeZone();

} // namespace platform
