#pragma once
// 2D physics, as game and app code see it: rigid bodies, box and circle colliders (a trigger is
// a sensor), the contact a component receives in onCollisionStart, and the physics world's
// gravity and overlap queries. The simulation library stays inside the engine.
#include "engine/core.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
