target_sources(escdesk_app PRIVATE
)
