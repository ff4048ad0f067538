// What became of one listed photo in a thumbnail run: the plan's decision on it, and for a photo
// handed to the workers, what their result came to. A run's counts (made, damaged, kept, not
// decoded) are added up from these alone.
#pragma once

namespace corvane::index {

enum class PhotoOutcome : unsigned char {
    // Decided by the plan.
    kGone,            // no longer in the folder: the page skips it
    kNameTooLong,     // no thumbnail can have a name that long: no picture, not listed as failed
    kKept,            // its thumbnails are current, or what is missing cannot be made now
    kFailedBefore,    // listed as failed and unchanged since: not tried again
    kUnreadable,      // cannot be read now: no picture, tried again next time
    kUndecodable,     // nothing decodes it (by its header, or the codec's word): listed as failed
    kShownAsItself,   // no larger than its thumbnail: the page shows the image itself
    kTooLongForJpeg,  // a panorama whose thumbnail no JPEG can hold in this box: not listed
    kToMake,          // handed to the workers for its thumbnail, and the 2x where it has one
    kToMake2x,        // handed to the workers for the 2x alone: its thumbnail is current
    // What the workers' result came to; a job never started (the run was stopped) keeps its
    // kToMake or kToMake2x.
    kMade,          // its thumbnails (or the 2x alone) written
    kMadeDamaged,   // written from a photo cut short: what it holds, the rest grey
    kNotWritten,    // made, but its thumbnail could not be written: no picture
    kDecodeFailed,  // the system failed, not the photo: no picture, not listed, tried again
    kStopped,       // ended by the run's stop: nothing known, tried again next time
};

}  // namespace corvane::index
