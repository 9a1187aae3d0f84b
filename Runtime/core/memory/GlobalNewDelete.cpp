// Replacement of the global new/delete; built only with NORVA_REPLACE_GLOBAL_NEW.
