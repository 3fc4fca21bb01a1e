#include "feed/update.h"

#include "platform/errors.h"

void runUpdate(const UpdateRequest&, UpdateWindow&) { throw AppError("Update is not built yet"); }
