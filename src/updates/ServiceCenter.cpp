#include "updates/ServiceCenter.h"

ServiceCenter::ServiceCenter() : browsing_(true) {}
