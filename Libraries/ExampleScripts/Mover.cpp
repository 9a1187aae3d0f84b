// "ExampleScripts.dll": the behaviour the README's "Writing a script" builds.
// It moves its object along x by speed every update, turns back once it is
// range away from where it started, and says where it is every
// reportEvery updates.
#include <cstdio>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace Example
{
TRX_MANAGED_IMAGE("ExampleScripts.dll", "Example");

class Mover : public NorvaEngine::ManagedBehaviour
{
public:
    float speed = 0.1f;
    float range = 1.0f;
    int32_t reportEvery = 10;

    void Start() { m_StartX = get_transform()->get_position().x; }

    void Update()
    {
        NorvaEngine::Transform* transform = get_transform();
        NorvaEngine::Vector3 position = transform->get_position();
        position.x += speed * m_Direction;
        if ((position.x - m_StartX) * m_Direction >= range)
            m_Direction = -m_Direction;
        transform->set_position(position);
        if (reportEvery > 0 && ++m_Updates % reportEvery == 0)
        {
            char text[96];
            std::snprintf(text, sizeof(text), "Mover update %d at (%.2f, %.2f)", m_Updates, static_cast<double>(position.x), static_cast<double>(position.y));
            NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
        }
    }

private:
    float m_StartX = 0.0f;
    float m_Direction = 1.0f;
    int32_t m_Updates = 0;

    TRX_DECLARE_CLASS(Mover, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(speed, range, reportEvery)
    TRX_METHODS(Start, Update)
};
} // namespace Example

TRX_DEFINE_CLASS(Example::Mover)
