// Tag words: what the next record of the item stream is.
#include "item_decoder.h"
#include "qvr_format.h"

namespace qvr {

int ItemDecoder::combfile_status() {
  // Tested first, so file is used only while open.
  if (is_open == 0) return -1;
  if (file->eof()) return 1;
  if (stage != 1) return 2;
  return 0;
}

int ItemDecoder::next_combfile_item(uint16_t* type) {
  int status = combfile_status();
  if (status != 0) return status;
  last_tag = static_cast<uint16_t>(file->getWord());
  if (last_tag == qvrfmt::kEndOfStream) return -1;
  if ((last_tag & qvrfmt::kSampleTagBit) != 0) {
    if (type != nullptr) *type = last_tag;
    return 1;
  }
  // The eye bits stay in: tag 0x4800 gives 0x48, not type code 0x08.
  if (type != nullptr) *type = static_cast<uint16_t>(last_tag >> 8);
  return 0;
}

// Restores last_tag with the position, as the seek alone would leave the tag of another item.
void ItemDecoder::positionAt(int64_t filePos, uint16_t tag) {
  file->seek(filePos);
  last_tag = tag;
}

}  // namespace qvr
