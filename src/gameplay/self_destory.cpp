#include "gameplay/self_destory.h"

Self_Destory::Self_Destory() { RegisterHandler("DestroySelfNow", [this] { DestroySelfNow(); }); }

void Self_Destory::Start() { Invoke("DestroySelfNow", Destroy_Time); }

void Self_Destory::DestroySelfNow() { Destroy(gameObject()); }
