// The default index page, as Corvane has always written it: a title, a heading, and a rule, a
// caption and an image line for every file, each image by its absolute file URL.
#pragma once

#include "index/page_content.h"
#include "platform/platform.h"

namespace corvane::index {

// Writes the default page of `page` to `out` (its thumbnails are not looked at), each line with
// CR LF and in the system code page. Size and time of each file are read as its caption line is
// written; a file that can no longer be read is left out with its three lines. Today's date
// comes from the clock as the heading is written. Returns false as soon as a write fails.
bool WriteDefaultPage(platform::OutputFile& out, const PageContent& page,
                      const platform::Services& services);

}  // namespace corvane::index
