/*
 * Deletes a session's record where the full SessionRecord type is known.
 */
#include "api/session_record.h"

#include "core/session_manager.h"

namespace varlo {

void SessionRecordDeleter::operator()(SessionRecord *record) const { delete record; }

}  // namespace varlo
