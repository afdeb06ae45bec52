/*
 * Builds ZMArray<float> once here, matching the header's extern template declaration.
 */
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

template class ZMArray<float>;
